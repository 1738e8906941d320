# The codec benchmark: encoding the client's search request, decoding a 40-header response.
add_executable(bench_codec ${CMAKE_CURRENT_SOURCE_DIR}/codec/bench_codec.cpp
                           ${PROJECT_SOURCE_DIR}/tests/codec/samples.cpp)
target_link_libraries(bench_codec PRIVATE ir benchmark::benchmark)
target_include_directories(bench_codec PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(bench_codec PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
