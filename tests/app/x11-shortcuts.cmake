# The shortcuts grab and watch keys on a throwaway X server started by the script.
pkg_check_modules(SHORTCUTS_CHECK_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(app_x11_shortcuts_check ${CMAKE_CURRENT_LIST_DIR}/GlobalShortcutsX11Check.cpp)
target_link_libraries(app_x11_shortcuts_check PRIVATE brindlecove_test_support app PkgConfig::SHORTCUTS_CHECK_X11)
add_test(NAME app_x11_shortcuts
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/x11_shortcuts_test.sh $<TARGET_FILE:app_x11_shortcuts_check>)
set_tests_properties(app_x11_shortcuts PROPERTIES TIMEOUT 180)
