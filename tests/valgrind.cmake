# One end-to-end run of each program under valgrind's memcheck, where
# valgrind is installed (a sanitizer build cannot run under it).
find_program(VALGRIND_PROGRAM valgrind)
if(VALGRIND_PROGRAM AND NOT ENABLE_SANITIZERS AND NOT ENABLE_TSAN AND TARGET velda AND TARGET velso AND TARGET promo)
  add_test(NAME memcheck_end_to_end
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/valgrind_run.sh ${PROGRAM_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(memcheck_end_to_end PROPERTIES LABELS valgrind TIMEOUT 300)
endif()
