# Shared compile settings and the test helper used by every unit directory.
add_compile_options(-Wall -Wextra)
if(KIVO_WERROR)
  add_compile_options(-Werror)
endif()
if(KIVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
# The fuzz build compiles every library with the fuzzer's coverage, so that a
# target is guided by the code it exercises and not only by its own source;
# only the fuzz targets themselves add -fsanitize=fuzzer, which links the
# fuzzer's main.
if(KIVO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

include(GoogleTest)

# The CPU cores' large execution loops take clang's optimiser many minutes
# once the sanitizers instrument them; the fuzz build needs them correct, not
# fast, so there they compile unoptimised.
function(kivo_unoptimised_when_instrumented)
  if(KIVO_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set_source_files_properties(${ARGN} TARGET_DIRECTORY kivo_machine PROPERTIES COMPILE_OPTIONS "-O0")
  endif()
endfunction()

# kivo_test(NAME SOURCES ... LIBS ... LABELS ... [PROPERTIES prop value ...])
# One GoogleTest executable whose cases are registered with CTest, each
# carrying the given labels and any further (single-valued) test properties.
function(kivo_test name)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
      KIVO_TESTDATA="${KIVO_TESTDATA}"
      KIVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      KIVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  gtest_discover_tests(${name}
      WORKING_DIRECTORY ${T_WORKING_DIRECTORY}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${T_PROPERTIES})
  # Discovery flattens a list-valued property (several labels would become
  # stray property names), so the labels are set afterwards on the list of
  # discovered tests.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file}
       "if(${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
