# libFuzzer target for the BMP reader on its own (fuzz_bmp_direct: ReadBMP on an in-memory
# file); the loader-level target fuzz_bmp lives with the image core's targets.
if(TARGET ogleimage)
  add_executable(fuzz_bmp_direct ${CMAKE_CURRENT_SOURCE_DIR}/bmp/fuzz_bmp_direct.cpp)
  target_include_directories(fuzz_bmp_direct PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(fuzz_bmp_direct PRIVATE ogleimage)
  target_link_options(fuzz_bmp_direct PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_bmp_direct PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
