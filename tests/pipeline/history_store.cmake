# The history store's tests, in a binary of their own with only their library, so that the
# ThreadSanitizer step of scripts/test can build and run them.
file(GLOB history_store_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/HistoryStore*Test.cpp)
brindlecove_add_test(NAME history_store_tests SOURCES ${history_store_test_sources} LIBS pipeline)
