# Extra libraries of kivo-bench.
if(TARGET kivo_i86_bench_program)
  target_link_libraries(kivo-bench PRIVATE kivo_i86_bench_program)
endif()
