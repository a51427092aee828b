# The OS layer calls run_game and drivers; until the machine core provides
# both, the stub core does. kivo_machine comes first so that what it already
# defines wins.
target_link_libraries(kivo-bench PRIVATE kivo_machine kivo_stubcore)
# The 68000 benchmark runs the 68000 test program, built with its tests.
if(TARGET m68k_prog)
  add_dependencies(kivo-bench m68k_prog)
  target_compile_definitions(kivo-bench PRIVATE KIVO_M68K_PROG="${KIVO_M68K_PROG}")
endif()
