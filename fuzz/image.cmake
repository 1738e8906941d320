# libFuzzer targets for the GIF, BMP and JPEG decoders, each through LoadImageFile.
foreach(fmt GIF BMP JPEG)
  string(TOLOWER ${fmt} name)
  add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/image/fuzz_image.cpp)
  target_compile_definitions(fuzz_${name} PRIVATE FUZZ_FORMAT_${fmt})
  target_link_libraries(fuzz_${name} PRIVATE ogleimage)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
