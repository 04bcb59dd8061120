# The on-device recognizers: the locales they serve and pocketsphinx on a human recording.
brindlecove_add_test(NAME platform_speech_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PocketSphinxRecognizerTest.cpp
  LIBS platform_speech)
