brindlecove_add_test(NAME platform_desktop_color_scheme_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopColorSchemeTest.cpp
  LIBS platform_desktop)
