# Tests of the process side of the host runtime: the command line.
add_executable(runtime_process_tests ${CMAKE_CURRENT_LIST_DIR}/runtime_command_line_tests.cpp)
target_link_libraries(runtime_process_tests PRIVATE runtime GTest::gtest_main)
gtest_discover_tests(runtime_process_tests)
