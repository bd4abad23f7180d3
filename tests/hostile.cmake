# Faults and hostile input, end to end on the real programs.
if(TARGET velda)
  add_executable(hostile_tests
    ${CMAKE_CURRENT_LIST_DIR}/hostile_faults_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hostile_input_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hostile_special_files_tests.cpp
  )
  target_compile_definitions(hostile_tests PRIVATE PROGRAM_DIR="${PROGRAM_DIR}")
  target_link_libraries(hostile_tests PRIVATE GTest::gtest_main)
  add_dependencies(hostile_tests velda)
  gtest_discover_tests(hostile_tests)
endif()

if(TARGET listcore)
  add_executable(hostile_memory_tests ${CMAKE_CURRENT_LIST_DIR}/hostile_memory_tests.cpp)
  target_compile_definitions(hostile_memory_tests PRIVATE PROGRAM_DIR="${PROGRAM_DIR}")
  target_link_libraries(hostile_memory_tests PRIVATE listcore GTest::gtest_main)
  gtest_discover_tests(hostile_memory_tests)
endif()
