# The benchmark command on a tiny board: checks that it still works (builds
# the board, runs every command, compares outputs and screens); no timing.
if(TARGET velda AND TARGET velso)
  set(bench_programs)
elseif(TARGET velda)
  set(bench_programs --only velda)
elseif(TARGET velso)
  set(bench_programs --only velso)
else()
  return()
endif()
add_test(NAME bench_tiny
         COMMAND ${CMAKE_SOURCE_DIR}/bench/run.sh --tiny --bin-dir ${PROGRAM_DIR} ${bench_programs})
set_tests_properties(bench_tiny PROPERTIES TIMEOUT 300)
