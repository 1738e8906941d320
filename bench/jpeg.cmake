# The JPEG path beside its peers in alternating pairs: LoadImageFile against the library's
# decode to BGR, LoadJPEG against its YCbCr decode, ogle-decode against djpeg as whole
# processes, the palette-manager load against the library's two-pass quantiser (in process
# and as processes) with PSNR on real photographs, CountTrueColors against a heap sort.
if(TARGET ogleimage AND TARGET ogle-decode)
  add_executable(bench_jpeg ${CMAKE_CURRENT_SOURCE_DIR}/jpeg/bench_jpeg.cpp)
  target_include_directories(bench_jpeg PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_jpeg PRIVATE ogleimage benchmark::benchmark)
  target_compile_definitions(bench_jpeg PRIVATE OGLE_DECODE="$<TARGET_FILE:ogle-decode>")
  add_dependencies(bench_jpeg ogle-decode)
  set_target_properties(bench_jpeg PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
