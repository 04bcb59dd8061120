brindlecove_add_test(NAME platform_transcode_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AacM4aWriterTest.cpp
  LIBS platform_audio)
