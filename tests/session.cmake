# The session with a server (connection, exchange, text clean-up) and the weir server: unit
# suites, integration against a weir on loopback, and a bounded load test.
find_package(Threads REQUIRED)

add_library(session_test_support OBJECT ${CMAKE_CURRENT_LIST_DIR}/session/support.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/session/kinds.cpp)
target_link_libraries(session_test_support PUBLIC ir GTest::gtest Threads::Threads)
target_include_directories(session_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_compile_definitions(session_test_support PUBLIC WEIR_PROGRAM="$<TARGET_FILE:weir>"
                                                      WEIR_INDEX_PROGRAM="$<TARGET_FILE:weir-index>")
add_dependencies(session_test_support weir weir-index)

function(session_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE session_test_support GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

session_test(test_session_text ${CMAKE_CURRENT_LIST_DIR}/session/text_test.cpp)
session_test(test_session_requests ${CMAKE_CURRENT_LIST_DIR}/session/requests_test.cpp)
session_test(test_session_exchange ${CMAKE_CURRENT_LIST_DIR}/session/exchange_test.cpp)
session_test(test_session_connect ${CMAKE_CURRENT_LIST_DIR}/session/connect_test.cpp)
target_link_libraries(test_session_connect PRIVATE ${CMAKE_DL_LIBS})
session_test(test_session_weir ${CMAKE_CURRENT_LIST_DIR}/session/weir_test.cpp)
# The same behaviour tests against an index built by weir-index and against two shards served
# by xapian-tcpsrv on loopback.
foreach(kind xapian remote)
  gtest_discover_tests(test_session_weir TEST_PREFIX ${kind}. DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 ENVIRONMENT WEIR_KIND=${kind})
endforeach()
session_test(test_weir_xapian ${CMAKE_CURRENT_LIST_DIR}/session/weir_xapian_test.cpp)
session_test(test_session_load ${CMAKE_CURRENT_LIST_DIR}/session/load_test.cpp)
session_test(test_session_weir_hostile ${CMAKE_CURRENT_LIST_DIR}/session/weir_hostile_test.cpp)
session_test(test_weir ${CMAKE_CURRENT_LIST_DIR}/session/weir_unit_test.cpp)
target_link_libraries(test_weir PRIVATE weircore)
