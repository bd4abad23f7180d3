# The benchmark command on a tiny board: checks that it still works (builds
# the board, runs every command, compares outputs and screens); no timing.
if(TARGET velda AND TARGET velso)
  add_test(NAME bench_tiny
           COMMAND ${CMAKE_SOURCE_DIR}/bench/run.sh --tiny --bin-dir ${PROGRAM_DIR})
  set_tests_properties(bench_tiny PROPERTIES TIMEOUT 300)
endif()
