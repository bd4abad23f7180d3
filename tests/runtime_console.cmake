# Console runtime: the screen model in-process, and a small program run end to
# end (screen dump, exit codes, error report, Ctrl-Break, a pseudo-terminal).

add_executable(console_demo ${CMAKE_CURRENT_SOURCE_DIR}/console_demo_main.cpp)
target_link_libraries(console_demo PRIVATE runtime)
set_target_properties(console_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

add_executable(runtime_console_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/console_model_tests.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/console_program_tests.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/terminal_frame_tests.cpp)
target_link_libraries(runtime_console_tests PRIVATE runtime GTest::gtest_main util)
target_compile_definitions(runtime_console_tests PRIVATE
  CONSOLE_DEMO_PATH="$<TARGET_FILE:console_demo>")
add_dependencies(runtime_console_tests console_demo)
gtest_discover_tests(runtime_console_tests)
