# The area pipeline end to end: every job count writes what one job writes,
# on success and on each kind of area failure.
if(TARGET velda AND TARGET velso)
  # The slow-storage shim of the benchmark, for the test of stats shared
  # out within an area.
  if(NOT TARGET slow_stat)
    add_library(slow_stat MODULE ${CMAKE_SOURCE_DIR}/bench/slow_stat.cpp)
    target_link_libraries(slow_stat PRIVATE ${CMAKE_DL_LIBS})
    set_target_properties(slow_stat PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  endif()
  add_executable(pipeline_tests ${CMAKE_CURRENT_LIST_DIR}/pipeline_tests.cpp)
  target_include_directories(pipeline_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(pipeline_tests PRIVATE PROGRAM_DIR="${PROGRAM_DIR}")
  target_link_libraries(pipeline_tests PRIVATE GTest::gtest_main)
  add_dependencies(pipeline_tests velda velso slow_stat)
  gtest_discover_tests(pipeline_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
endif()

# findAll, the batched directory search the pipeline's workers use.
add_executable(runtime_find_all_tests ${CMAKE_CURRENT_LIST_DIR}/runtime_find_all_tests.cpp)
target_include_directories(runtime_find_all_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(runtime_find_all_tests PRIVATE runtime GTest::gtest_main)
gtest_discover_tests(runtime_find_all_tests)
