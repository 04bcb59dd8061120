if(NOT TARGET brindlecove_fakes)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/fakes ${PROJECT_BINARY_DIR}/tests/fakes)
endif()
brindlecove_add_test(NAME platform_http_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HttpTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HttpResponseParserTest.cpp
  LIBS platform_core brindlecove_fakes)
