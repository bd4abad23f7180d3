# Unit tests of the list core: sort order, description lookup, centring,
# kilobytes, path joining, heap accounting of the per-area tables.
add_executable(listcore_tests
  ${CMAKE_CURRENT_LIST_DIR}/listcore_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listcore_lookup_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listcore_loose_tests.cpp
)
target_link_libraries(listcore_tests PRIVATE listcore GTest::gtest_main)
gtest_discover_tests(listcore_tests DISCOVERY_TIMEOUT 30)
