# End-to-end tests of velda: fixture boards in scratch directories, the
# program run there, the list, the overviews and the screen dump compared
# byte for byte.
add_executable(velda_tests ${CMAKE_CURRENT_LIST_DIR}/velda_tests.cpp)
target_include_directories(velda_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(velda_tests PRIVATE PROGRAM_DIR="${PROGRAM_DIR}")
target_link_libraries(velda_tests PRIVATE GTest::gtest_main)
add_dependencies(velda_tests velda)
gtest_discover_tests(velda_tests DISCOVERY_TIMEOUT 30)
