# The Secret Service keychain when no Secret Service answers. Its tests against a real one
# run with the stores in tests/settings/keychain.cmake.
brindlecove_add_test(NAME platform_keychain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecretServiceUnavailableTest.cpp
  LIBS platform_keychain)
