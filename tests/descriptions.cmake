# End-to-end tests of --descriptions and --check in both list programs:
# boards in the dialects other packages write, listed and checked.
if(NOT (TARGET velda AND TARGET velso))
  return()
endif()
add_executable(description_options_tests ${CMAKE_CURRENT_LIST_DIR}/description_options_tests.cpp)
target_include_directories(description_options_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(description_options_tests PRIVATE PROGRAM_DIR="${PROGRAM_DIR}")
target_link_libraries(description_options_tests PRIVATE GTest::gtest_main)
add_dependencies(description_options_tests velda velso)
gtest_discover_tests(description_options_tests DISCOVERY_TIMEOUT 30)

# The example board of other packages' dialects, with its invented archive
# area of 846 files: the loose reading places every description.
add_test(NAME example_dialects
         COMMAND ${CMAKE_SOURCE_DIR}/examples/run-dialects.sh --bin-dir ${PROGRAM_DIR} --test)
