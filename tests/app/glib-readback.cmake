# The autostart entry is read back with GLib, as desktops read it.
pkg_check_modules(APP_TEST_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
target_link_libraries(app_tests PRIVATE PkgConfig::APP_TEST_GLIB)
