# Benchmarks of the image core: DecodeGIF against giflib's DGifSlurp, and the peak
# memory of LoadImageFile on 12-megapixel files.
find_library(GIF_LIBRARY gif)
find_path(GIF_INCLUDE_DIR gif_lib.h)
if(GIF_LIBRARY AND GIF_INCLUDE_DIR)
  add_executable(bench_gif ${CMAKE_CURRENT_SOURCE_DIR}/image/bench_gif.cpp)
  target_include_directories(bench_gif PRIVATE ${GIF_INCLUDE_DIR})
  target_link_libraries(bench_gif PRIVATE ogleimage ${GIF_LIBRARY} benchmark::benchmark)
  set_target_properties(bench_gif PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()

# The memory report counts allocations with its own malloc, which a sanitizer build
# (with allocators of its own) cannot have.
if(NOT TRAWL_SANITIZE)
  add_executable(bench_image_memory ${CMAKE_CURRENT_SOURCE_DIR}/image/bench_image_memory.cpp)
  target_link_libraries(bench_image_memory PRIVATE ogleimage benchmark::benchmark)
  set_target_properties(bench_image_memory PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
