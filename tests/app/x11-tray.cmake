# The tray icon in Debian's trayer and for a StatusNotifierItem host, and the taskbar switch
# under openbox, on a throwaway X server started by the script.
add_executable(app_x11_tray_check ${CMAKE_CURRENT_LIST_DIR}/TrayAndTaskbarX11Check.cpp)
target_link_libraries(app_x11_tray_check PRIVATE brindlecove_test_support app PkgConfig::OTHER_X_CLIENT Qt6::DBus)
# A panel's StatusNotifierWatcher with a host, for the StatusNotifierItem side.
add_executable(fake_status_notifier_watcher ${CMAKE_CURRENT_LIST_DIR}/FakeStatusNotifierWatcher.cpp)
set_target_properties(fake_status_notifier_watcher PROPERTIES AUTOMOC ON)
target_link_libraries(fake_status_notifier_watcher PRIVATE Qt6::DBus)
add_test(NAME app_x11_tray
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/x11_tray_test.sh $<TARGET_FILE:app_x11_tray_check>
    $<TARGET_FILE:fake_status_notifier_watcher>)
set_tests_properties(app_x11_tray PROPERTIES TIMEOUT 240)
