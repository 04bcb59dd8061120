brindlecove_add_test(NAME platform_desktop_color_scheme_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopColorSchemeTest.cpp
  LIBS platform_desktop)

# The settings portal on a private session bus: a fake portal process answers and announces.
find_package(Qt6 REQUIRED COMPONENTS DBus)
add_executable(fake_settings_portal ${CMAKE_CURRENT_LIST_DIR}/FakeSettingsPortal.cpp)
target_link_libraries(fake_settings_portal PRIVATE Qt6::Core Qt6::DBus)
add_executable(platform_portal_tests ${CMAKE_CURRENT_LIST_DIR}/DesktopColorSchemePortalTest.cpp)
target_link_libraries(platform_portal_tests PRIVATE brindlecove_test_support platform_desktop)
target_compile_definitions(platform_portal_tests PRIVATE
  FAKE_SETTINGS_PORTAL="$<TARGET_FILE:fake_settings_portal>")
add_dependencies(platform_portal_tests fake_settings_portal)
add_test(NAME platform_portal_tests COMMAND dbus-run-session -- $<TARGET_FILE:platform_portal_tests>)
set_tests_properties(platform_portal_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
