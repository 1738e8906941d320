# The codec and utility suites: byte examples, round trips, failure paths and bounded reads.
file(GLOB codec_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/codec/*.cpp)
add_executable(codec_tests ${codec_test_sources})
target_link_libraries(codec_tests PRIVATE ir GTest::gtest GTest::gtest_main)
target_include_directories(codec_tests PRIVATE ${PROJECT_SOURCE_DIR})
gtest_discover_tests(codec_tests TEST_PREFIX "codec." DISCOVERY_TIMEOUT 60)
target_compile_definitions(codec_tests PRIVATE CODEC_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/codec/fixtures")
