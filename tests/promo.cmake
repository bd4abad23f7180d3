# The promotional screen: the emulated VGA, the drawing, and the program run
# end to end (headless here; in a real window under Xvfb when CI has it).
add_executable(promo_tests
  ${CMAKE_CURRENT_LIST_DIR}/promo_vga_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/promo_drawing_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/promo_end_to_end_tests.cpp)
target_link_libraries(promo_tests PRIVATE promo_core GTest::gtest_main)
target_compile_definitions(promo_tests PRIVATE PROMO_PROGRAM="${PROGRAM_DIR}/promo")
add_dependencies(promo_tests promo)
# No window may open while the tests run, whatever display the caller has,
# and a terminal takes colours and UTF-8. The tests run under env: a list in
# the ENVIRONMENT property would be split into separate properties on its way
# through test discovery.
set_target_properties(promo_tests PROPERTIES CROSSCOMPILING_EMULATOR
  "env;DISPLAY=;WAYLAND_DISPLAY=;TERM=xterm;LC_ALL=C.UTF-8;NO_COLOR=")
gtest_discover_tests(promo_tests)

add_test(NAME promo_window_under_xvfb
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/promo_window_test.sh $<TARGET_FILE:promo> ${HAVE_SDL2})
set_tests_properties(promo_window_under_xvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 40)
