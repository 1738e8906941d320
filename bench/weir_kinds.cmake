# weir's database kinds side by side: the in-memory index, a Xapian index and two remote
# shards, on a generated collection of 50 000 texts.
if(TARGET weir AND TARGET weir-index)
  find_package(Threads REQUIRED)
  add_executable(bench_weir_kinds ${CMAKE_CURRENT_LIST_DIR}/weir/kinds_bench.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/../tests/session/support.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/../tests/session/kinds.cpp)
  target_include_directories(bench_weir_kinds PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(bench_weir_kinds PRIVATE ir benchmark::benchmark Threads::Threads)
  target_compile_definitions(bench_weir_kinds PRIVATE WEIR_PROGRAM="$<TARGET_FILE:weir>"
                                                      WEIR_INDEX_PROGRAM="$<TARGET_FILE:weir-index>")
  add_dependencies(bench_weir_kinds weir weir-index)
  set_target_properties(bench_weir_kinds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
