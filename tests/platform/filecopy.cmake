brindlecove_add_test(NAME platform_filecopy_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileCopyTest.cpp
  LIBS platform_core)
