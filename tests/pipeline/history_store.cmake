# The history store's tests, in a binary of their own with only their library, so that the
# ThreadSanitizer step of scripts/test can build and run them. The kill probe among them
# starts history_append_child, which appends from a process of its own.
add_executable(history_append_child ${CMAKE_CURRENT_LIST_DIR}/HistoryAppendChild.cpp)
target_link_libraries(history_append_child PRIVATE pipeline)
file(GLOB history_store_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/HistoryStore*Test.cpp)
brindlecove_add_test(NAME history_store_tests SOURCES ${history_store_test_sources} LIBS pipeline)
target_compile_definitions(history_store_tests PRIVATE
  HISTORY_APPEND_CHILD="$<TARGET_FILE:history_append_child>")
add_dependencies(history_store_tests history_append_child)
