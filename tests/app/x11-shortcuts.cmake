# The shortcuts grab and watch keys on a throwaway X server started by the script.
add_executable(app_x11_shortcuts_check ${CMAKE_CURRENT_LIST_DIR}/GlobalShortcutsX11Check.cpp)
target_link_libraries(app_x11_shortcuts_check PRIVATE brindlecove_test_support app brindlecove_other_x_client)
add_test(NAME app_x11_shortcuts
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/x11_shortcuts_test.sh $<TARGET_FILE:app_x11_shortcuts_check>)
set_tests_properties(app_x11_shortcuts PROPERTIES TIMEOUT 180)
