# Tests of trawl's logic: the .src keyword scan and source table, the viewer table, the merge of
# answers and relevance feedback, and search and retrieval against a weir server the tests start
# on loopback and against a scripted hostile peer, driven through the main window's lists under
# the offscreen platform.
if(TARGET trawlcore AND TARGET weir)
  file(GLOB client_logic_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/client/*.cpp)
  add_executable(client_logic_tests ${client_logic_test_sources} ${CMAKE_CURRENT_SOURCE_DIR}/support/weirproc.cpp)
  target_include_directories(client_logic_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(client_logic_tests PRIVATE trawlcore GTest::gtest GTest::gtest_main)
  target_compile_definitions(client_logic_tests PRIVATE WEIR_PROGRAM="$<TARGET_FILE:weir>")
  add_dependencies(client_logic_tests weir)
  gtest_discover_tests(client_logic_tests TEST_PREFIX "client_logic." DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
