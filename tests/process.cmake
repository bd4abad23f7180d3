# Process runtime: signals, failing standard streams and the error detail
# line, end to end on velda.
if(TARGET velda)
  add_executable(process_end_to_end_tests ${CMAKE_CURRENT_LIST_DIR}/process_end_to_end_tests.cpp)
  target_compile_definitions(process_end_to_end_tests PRIVATE PROGRAM_DIR="${PROGRAM_DIR}")
  target_link_libraries(process_end_to_end_tests PRIVATE GTest::gtest_main util)
  if(HAVE_SDL2)
    target_compile_definitions(process_end_to_end_tests PRIVATE SOUND_OUTPUT=1)
  endif()
  add_dependencies(process_end_to_end_tests velda)
  gtest_discover_tests(process_end_to_end_tests)
endif()

if(TARGET listcore)
  add_executable(runtime_speaker_tests ${CMAKE_CURRENT_LIST_DIR}/runtime_speaker_tests.cpp)
  target_link_libraries(runtime_speaker_tests PRIVATE listcore runtime GTest::gtest_main)
  gtest_discover_tests(runtime_speaker_tests)
endif()
