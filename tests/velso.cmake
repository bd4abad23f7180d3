# End-to-end tests of velso: VELSO.CFG and area directories in scratch
# directories, the list and the screen dump compared byte for byte.
add_executable(velso_tests ${CMAKE_CURRENT_LIST_DIR}/velso_tests.cpp)
target_include_directories(velso_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(velso_tests PRIVATE PROGRAM_DIR="${PROGRAM_DIR}")
target_link_libraries(velso_tests PRIVATE GTest::gtest_main)
add_dependencies(velso_tests velso)
gtest_discover_tests(velso_tests DISCOVERY_TIMEOUT 30)
