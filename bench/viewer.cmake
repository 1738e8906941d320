# Benchmark of ogle's true-colour adjustment and transforms of a 12-megapixel picture
# beside a plain copy of the same buffer.
if(TARGET ogleimage)
  add_executable(bench_adjust ${CMAKE_CURRENT_SOURCE_DIR}/viewer/bench_adjust.cpp)
  target_include_directories(bench_adjust PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_adjust PRIVATE ogleimage benchmark::benchmark)
  set_target_properties(bench_adjust PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()

# ogle's window side: own scaling beside the toolkit's stretch, the window thread's answers while
# a large JPEG loads, and start to first frame beside feh under a private Xvfb.
if(TARGET oglewin)
  add_executable(bench_ogle_scale ${CMAKE_CURRENT_SOURCE_DIR}/viewer/bench_ogle_scale.cpp)
  add_executable(bench_ogle_responsive ${CMAKE_CURRENT_SOURCE_DIR}/viewer/bench_ogle_responsive.cpp)
  find_package(X11 REQUIRED)
  add_executable(bench_ogle_start ${CMAKE_CURRENT_SOURCE_DIR}/viewer/bench_ogle_start.cpp)
  target_compile_definitions(bench_ogle_start PRIVATE BENCH_BUILD_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(bench_ogle_start PRIVATE oglelogic X11::X11)
  foreach(b bench_ogle_scale bench_ogle_responsive)
    target_link_libraries(${b} PRIVATE oglewin)
  endforeach()
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  target_link_libraries(bench_ogle_scale PRIVATE Qt6::Gui)
  foreach(b bench_ogle_scale bench_ogle_responsive bench_ogle_start)
    target_include_directories(${b} PRIVATE ${PROJECT_SOURCE_DIR})
    set_target_properties(${b} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endforeach()
endif()
