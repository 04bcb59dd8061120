if(NOT TARGET brindlecove_fakes)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/fakes ${PROJECT_BINARY_DIR}/tests/fakes)
endif()
brindlecove_add_test(NAME platform_websocket_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WebSocketTest.cpp
  LIBS platform_websocket brindlecove_fakes)
