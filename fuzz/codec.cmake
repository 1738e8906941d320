# The codec's libFuzzer targets (one per reader entry point) and the seed generator that writes
# fuzz/seeds/fuzz_*/ from the test samples (codec_seedgen <dir>).
foreach(target fuzz_init_response fuzz_search_response fuzz_init_request fuzz_search_request fuzz_packet_header)
  add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/codec/${target}.cpp)
  target_link_libraries(${target} PRIVATE ir)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
add_executable(codec_seedgen ${CMAKE_CURRENT_SOURCE_DIR}/codec/seedgen.cpp
                             ${PROJECT_SOURCE_DIR}/tests/codec/samples.cpp)
target_link_libraries(codec_seedgen PRIVATE ir)
target_include_directories(codec_seedgen PRIVATE ${PROJECT_SOURCE_DIR})
