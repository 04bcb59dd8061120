# The capsule under Xvfb and openbox: the window being typed into keeps the focus.
pkg_check_modules(CAPSULE_TEST_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(capsule_focus_target FocusTarget.cpp)
target_link_libraries(capsule_focus_target PRIVATE Qt6::Widgets)
add_executable(capsule_x11_focus_check X11FocusCheck.cpp)
target_link_libraries(capsule_x11_focus_check PRIVATE capsule brindlecove_test_support Qt6::Widgets
  PkgConfig::CAPSULE_TEST_X11)
add_test(NAME capsule_x11_focus
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/x11_focus_test.sh
    $<TARGET_FILE:capsule_x11_focus_check> $<TARGET_FILE:capsule_focus_target>
    ${PROJECT_SOURCE_DIR}/tests/insertion/lsan-x11.supp ${PROJECT_SOURCE_DIR}/tests/support/fonts.conf)
set_tests_properties(capsule_x11_focus PROPERTIES TIMEOUT 120)
