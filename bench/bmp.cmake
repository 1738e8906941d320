# Benchmark of the BMP reader: ReadBMP of a 12-megapixel 24-bit file against reading it.
if(TARGET ogleimage)
  add_executable(bench_bmp ${CMAKE_CURRENT_SOURCE_DIR}/bmp/bench_bmp.cpp)
  target_include_directories(bench_bmp PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_bmp PRIVATE ogleimage benchmark::benchmark)
  set_target_properties(bench_bmp PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
