# Tests of the JPEG loader (LoadJPEG) and the JPEG message table: files made at test time
# by cjpeg, jpegtran and ImageMagick, checked against djpeg.
if(TARGET ogleimage)
  add_executable(jpeg_tests ${CMAKE_CURRENT_SOURCE_DIR}/jpeg/jpeg_test.cpp)
  target_include_directories(jpeg_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(jpeg_tests PRIVATE ogleimage_testutil GTest::gtest GTest::gtest_main)
  gtest_discover_tests(jpeg_tests TEST_PREFIX "jpeg." DISCOVERY_TIMEOUT 60)
endif()
