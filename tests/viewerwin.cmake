# ogle's window tests: the program started on command lines under the offscreen platform, on a
# true-colour display and on a palette display.
if(TARGET oglewin)
  add_executable(viewer_window_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/viewerwin/oglewin.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/viewerwin/ogle_window_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/viewerwin/ogle_dialogs_test.cpp)
  target_include_directories(viewer_window_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(viewer_window_tests PRIVATE oglewin GTest::gtest GTest::gtest_main)
  gtest_discover_tests(viewer_window_tests TEST_PREFIX "ogle." DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
  # One variable only: a list here would reach the discovered tests split into two properties.
  # The harness starts on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
  gtest_discover_tests(viewer_window_tests TEST_PREFIX "ogle.palette." DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "PM_PALETTE_DISPLAY=1" TIMEOUT 120)
endif()

# The documentation's screenshots of ogle's dialogs (not a test): ogle_shots DIRECTORY on a real
# display, e.g. xvfb-run -a env QT_QPA_PLATFORM=xcb build/tests/ogle_shots docs
if(TARGET oglewin)
  add_executable(ogle_shots ${CMAKE_CURRENT_SOURCE_DIR}/viewerwin/oglewin.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/viewerwin/ogle_shots.cpp)
  target_include_directories(ogle_shots PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(ogle_shots PRIVATE oglewin)
endif()
