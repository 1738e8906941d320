# Tests of the window layer (pm): queues and procedures, controls, dialogs, message boxes,
# frames with menus and accelerators, painting, and the control-program calls. They run under
# the offscreen platform.
if(TARGET pm)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(pm_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/pm/pm_support.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/pm/queue_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/pm/threads_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/pm/gpi_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/pm/window_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/pm/controls_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/pm/dialog_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/pm/frame_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/pm/dos_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/pm/slider_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/pm/combobox_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/pm/filedlg_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/pm/presparam_test.cpp)
  target_include_directories(pm_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(pm_tests PRIVATE pm Qt6::Widgets GTest::gtest GTest::gtest_main)
  gtest_discover_tests(pm_tests TEST_PREFIX "pm." DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # The same suites on a display with a palette manager (one variable: a list would reach the
  # discovered tests split; the support starts on the offscreen platform unless told otherwise).
  gtest_discover_tests(pm_tests TEST_PREFIX "pm.palette." DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "PM_PALETTE_DISPLAY=1")
endif()
