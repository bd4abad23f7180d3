# The area pipeline end to end: every job count writes what one job writes,
# on success and on each kind of area failure.
if(TARGET velda AND TARGET velso)
  add_executable(pipeline_tests ${CMAKE_CURRENT_LIST_DIR}/pipeline_tests.cpp)
  target_include_directories(pipeline_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(pipeline_tests PRIVATE PROGRAM_DIR="${PROGRAM_DIR}")
  target_link_libraries(pipeline_tests PRIVATE GTest::gtest_main)
  add_dependencies(pipeline_tests velda velso)
  gtest_discover_tests(pipeline_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
endif()

# findAll, the batched directory search the pipeline's workers use.
add_executable(runtime_find_all_tests ${CMAKE_CURRENT_LIST_DIR}/runtime_find_all_tests.cpp)
target_include_directories(runtime_find_all_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(runtime_find_all_tests PRIVATE runtime GTest::gtest_main)
gtest_discover_tests(runtime_find_all_tests)
