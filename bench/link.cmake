# The NES benchmark makes whole runs: the real run unit and the host core,
# which drive the emulator task as the kivo program does. The stub core stays
# last, so that what the machine library and the run unit define wins; the
# host benchmark runs kivo_stub, which lies beside kivo-bench.
target_link_libraries(kivo-bench PRIVATE kivo_machine kivo_run kivo_hostcore kivo_stubcore)
add_dependencies(kivo-bench kivo_stub)
