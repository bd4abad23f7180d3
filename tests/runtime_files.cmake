# Tests of the file side of the host runtime: numbers, dates, environment,
# paths, directory search, text and record files, heap.
add_executable(runtime_files_tests
  ${CMAKE_CURRENT_LIST_DIR}/runtime_number_text_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_dos_time_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_paths_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_dir_search_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_text_file_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_host_calls_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_record_file_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_heap_tests.cpp
)
target_link_libraries(runtime_files_tests PRIVATE runtime GTest::gtest_main)
# Heap exhaustion is tested with allocations that cannot be met; under
# AddressSanitizer those must fail with a null pointer, not abort.
gtest_discover_tests(runtime_files_tests DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1")
