# The network benchmark: a 10 MB document fetched from weir through the session operations,
# side by side with a plain socket loop of the same message sizes.
find_package(Threads REQUIRED)
add_executable(bench_session ${CMAKE_CURRENT_LIST_DIR}/session/session_bench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/../tests/session/support.cpp)
target_include_directories(bench_session PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(bench_session PRIVATE ir benchmark::benchmark Threads::Threads)
target_compile_definitions(bench_session PRIVATE WEIR_PROGRAM="$<TARGET_FILE:weir>")
add_dependencies(bench_session weir)
set_target_properties(bench_session PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
