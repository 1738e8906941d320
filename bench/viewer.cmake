# Benchmark of ogle's true-colour adjustment and transforms of a 12-megapixel picture
# beside a plain copy of the same buffer.
if(TARGET ogleimage)
  add_executable(bench_adjust ${CMAKE_CURRENT_SOURCE_DIR}/viewer/bench_adjust.cpp)
  target_include_directories(bench_adjust PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_adjust PRIVATE ogleimage benchmark::benchmark)
  set_target_properties(bench_adjust PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
