# Benchmarks of the JPEG loader and the colour arithmetic beside their peers: LoadJPEG
# against the library's plain decode, the palette-manager load against djpeg -colors 256,
# CountTrueColors in ns per pixel.
if(TARGET ogleimage)
  add_executable(bench_jpeg ${CMAKE_CURRENT_SOURCE_DIR}/jpeg/bench_jpeg.cpp)
  target_include_directories(bench_jpeg PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_jpeg PRIVATE ogleimage benchmark::benchmark)
  set_target_properties(bench_jpeg PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
