# Tests of ogle's window-free logic: the profile and command line, the display arithmetic,
# the texts, file-name matching, and the adjustments and transforms of the image core.
if(TARGET oglelogic)
  add_executable(viewer_logic_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/viewer/profile_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/viewer/layout_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/viewer/texts_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/viewer/match_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/viewer/adjust_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/viewer/transform_test.cpp)
  target_link_libraries(viewer_logic_tests PRIVATE oglelogic ogleimage_testutil GTest::gtest_main)
  gtest_discover_tests(viewer_logic_tests DISCOVERY_TIMEOUT 30)
endif()
