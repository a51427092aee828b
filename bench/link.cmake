# The OS layer calls run_game and drivers; until the machine core provides
# both, the stub core does. kivo_machine comes first so that what it already
# defines wins.
target_link_libraries(kivo-bench PRIVATE kivo_machine kivo_stubcore)
