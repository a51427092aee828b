# The OS layer calls run_game and drivers; until the machine core provides
# both, the stub core does. kivo_machine comes first so that what it already
# defines wins.
target_link_libraries(kivo-bench PRIVATE kivo_machine kivo_stubcore)
# The host benchmark runs kivo_stub, which lies beside kivo-bench.
add_dependencies(kivo-bench kivo_stub)
