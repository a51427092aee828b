# Extra libraries of the benchmarks.
if(TARGET kivo_z80_testmachine)
  target_link_libraries(kivo-bench PRIVATE kivo_z80_testmachine)
endif()
target_compile_definitions(kivo-bench PRIVATE KIVO_TESTDATA="${KIVO_TESTDATA}")
