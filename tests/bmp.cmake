# Tests of the BMP reader (ReadBMP): hand-built bitmaps and arrays, and files made at test
# time by netpbm and ImageMagick, checked against bmptopnm, ImageMagick and g3topbm.
if(TARGET ogleimage)
  add_executable(bmp_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/bmp/bmp_tools_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/bmp/bmp_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/bmp/bmp_loader_test.cpp)
  target_include_directories(bmp_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bmp_tests PRIVATE ogleimage_testutil GTest::gtest GTest::gtest_main)
  gtest_discover_tests(bmp_tests TEST_PREFIX "bmp." DISCOVERY_TIMEOUT 60)
endif()
