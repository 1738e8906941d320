# weir against hostile clients: a normal client's search latency during a slow attack of 520
# clients, and weir's memory with 200 idle connections at a large --max-record.
find_package(Threads REQUIRED)
add_executable(bench_weir_hostile ${CMAKE_CURRENT_LIST_DIR}/weir/hostile_bench.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/../tests/session/support.cpp)
target_include_directories(bench_weir_hostile PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(bench_weir_hostile PRIVATE ir Threads::Threads)
target_compile_definitions(bench_weir_hostile PRIVATE WEIR_PROGRAM="$<TARGET_FILE:weir>")
add_dependencies(bench_weir_hostile weir)
set_target_properties(bench_weir_hostile PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
