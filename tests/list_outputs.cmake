# End-to-end tests of the further outputs of velda and velso (UTF-8 list,
# JSON, HTML, new files), and the HTML page opened in a headless browser.
add_executable(list_outputs_tests ${CMAKE_CURRENT_LIST_DIR}/list_outputs_tests.cpp)
target_include_directories(list_outputs_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(list_outputs_tests PRIVATE PROGRAM_DIR="${PROGRAM_DIR}" SOURCE_DIR="${CMAKE_SOURCE_DIR}")
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(list_outputs_tests PRIVATE GTest::gtest_main nlohmann_json::nlohmann_json)
add_dependencies(list_outputs_tests velda velso)
gtest_discover_tests(list_outputs_tests DISCOVERY_TIMEOUT 30)

# The page in a real browser: headless Chromium renders it, the DOM and two
# screenshots are checked. Skipped (77) where chromium or identify is missing.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME list_outputs_html_in_browser
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/html_browser_check.py $<TARGET_FILE:velso>)
  set_tests_properties(list_outputs_html_in_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()

add_executable(listcore_outputs_tests ${CMAKE_CURRENT_LIST_DIR}/listcore_outputs_tests.cpp)
target_link_libraries(listcore_outputs_tests PRIVATE listcore GTest::gtest_main nlohmann_json::nlohmann_json)
gtest_discover_tests(listcore_outputs_tests DISCOVERY_TIMEOUT 30)
