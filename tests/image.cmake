# Tests of the image record, DecodeGIF, LoadImageFile and ogle-decode, with the shared
# helpers of the image tests (library ogleimage_testutil, for the other image suites too).
add_library(ogleimage_testutil STATIC ${CMAKE_CURRENT_SOURCE_DIR}/image/imagetest.cpp)
target_link_libraries(ogleimage_testutil PUBLIC ogleimage)
target_include_directories(ogleimage_testutil PUBLIC ${PROJECT_SOURCE_DIR})

add_executable(image_core_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/image/imagerec_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/gif_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/loader_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/image/ogle_decode_test.cpp)
target_link_libraries(image_core_tests PRIVATE ogleimage_testutil GTest::gtest_main)
target_compile_definitions(image_core_tests PRIVATE
  TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
  OGLE_DECODE="$<TARGET_FILE:ogle-decode>")
add_dependencies(image_core_tests ogle-decode)
gtest_discover_tests(image_core_tests DISCOVERY_TIMEOUT 30)
