# The first run's windows closed with the window manager's close, then a second launch, on a
# throwaway X server with openbox started by the script.
add_executable(app_x11_window_manager_user ${CMAKE_CURRENT_LIST_DIR}/X11WindowManagerUser.cpp)
target_link_libraries(app_x11_window_manager_user PRIVATE brindlecove_other_x_client PkgConfig::OTHER_X_CLIENT)
add_test(NAME app_x11_second_launch
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/x11_second_launch_test.sh
    $<TARGET_FILE:brindlecove> $<TARGET_FILE:app_x11_window_manager_user>)
set_tests_properties(app_x11_second_launch PROPERTIES TIMEOUT 180)
