# Fuzz targets of the session and of weir: weir's answer to any request, and the client's
# receiving, decoding and cleaning of any reply. weir's sources are built in here, since a
# fuzz build adds no program directories.
set(weir_dir ${CMAKE_CURRENT_LIST_DIR}/../tools/weir)
add_executable(fuzz_weir_request ${CMAKE_CURRENT_LIST_DIR}/session/weir_request_fuzz.cpp
                                 ${weir_dir}/index.cpp ${weir_dir}/answer.cpp ${weir_dir}/log.cpp)
add_executable(fuzz_session_reply ${CMAKE_CURRENT_LIST_DIR}/session/session_reply_fuzz.cpp)
foreach(target fuzz_weir_request fuzz_session_reply)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(${target} PRIVATE ir)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
