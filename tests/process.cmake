# Process runtime: signals, failing standard streams and the error detail
# line, end to end on velda.
if(TARGET velda)
  add_executable(process_signals_tests ${CMAKE_CURRENT_LIST_DIR}/process_signals_tests.cpp)
  target_compile_definitions(process_signals_tests PRIVATE PROGRAM_DIR="${PROGRAM_DIR}")
  target_link_libraries(process_signals_tests PRIVATE GTest::gtest_main util)
  add_dependencies(process_signals_tests velda)
  gtest_discover_tests(process_signals_tests)
endif()
