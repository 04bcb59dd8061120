# The desktop's accessibility switch against a private session bus that can start the
# real AT-SPI bus launcher.
add_executable(platform_accessibility_bus_tests ${CMAKE_CURRENT_LIST_DIR}/AccessibilityBusTest.cpp)
target_link_libraries(platform_accessibility_bus_tests PRIVATE brindlecove_test_support platform_desktop Qt6::DBus)
add_test(NAME platform_accessibility_bus_tests
  COMMAND dbus-run-session -- $<TARGET_FILE:platform_accessibility_bus_tests>)
set_tests_properties(platform_accessibility_bus_tests PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:fast_unwind_on_malloc=0"
  TIMEOUT 120)
