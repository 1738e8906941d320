# trawl's window tests: the main window, its commands and dialogs driven through messages under
# the offscreen platform, against a weir server that each test process starts on loopback.
if(TARGET trawlcore AND TARGET weir)
  file(GLOB trawlwin_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/trawlwin/*.cpp)
  list(FILTER trawlwin_sources EXCLUDE REGEX "screenshot\\.cpp$")
  add_executable(trawl_window_tests ${trawlwin_sources} ${CMAKE_CURRENT_SOURCE_DIR}/support/weirproc.cpp)
  target_include_directories(trawl_window_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(trawl_window_tests PRIVATE trawlcore GTest::gtest GTest::gtest_main)
  target_compile_definitions(trawl_window_tests PRIVATE WEIR_PROGRAM="$<TARGET_FILE:weir>"
                             TRAWL_HELP_SOURCE="${PROJECT_SOURCE_DIR}/docs/trawl-help.html")
  add_dependencies(trawl_window_tests weir)
  gtest_discover_tests(trawl_window_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS trawlwin
                       DISCOVERY_TIMEOUT 30)

  # The program behind docs/trawl.png: trawl after a search, for a screenshot under xvfb.
  add_executable(trawl_screenshot ${CMAKE_CURRENT_SOURCE_DIR}/trawlwin/screenshot.cpp
                                  ${CMAKE_CURRENT_SOURCE_DIR}/support/weirproc.cpp)
  target_include_directories(trawl_screenshot PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(trawl_screenshot PRIVATE trawlcore)
  target_compile_definitions(trawl_screenshot PRIVATE WEIR_PROGRAM="$<TARGET_FILE:weir>")
endif()
