brindlecove_add_test(NAME platform_keycodes_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeyCodesTest.cpp
  LIBS platform_core)
