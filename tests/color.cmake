# Tests of the colour arithmetic: YCbCr conversions, the quantiser, the colour-table
# analysis and the distinct-colour count.
if(TARGET ogleimage)
  add_executable(color_tests ${CMAKE_CURRENT_SOURCE_DIR}/color/color_test.cpp)
  target_include_directories(color_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(color_tests PRIVATE ogleimage GTest::gtest GTest::gtest_main)
  gtest_discover_tests(color_tests TEST_PREFIX "color." DISCOVERY_TIMEOUT 60)
endif()
