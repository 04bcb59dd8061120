brindlecove_add_test(NAME platform_runtime_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RuntimeTest.cpp
  LIBS platform_desktop)

# The shutdown order of a whole program, checked by the sanitizers at its exit.
add_executable(platform_runtime_exit_check ${CMAKE_CURRENT_LIST_DIR}/RuntimeExitCheck.cpp)
target_link_libraries(platform_runtime_exit_check PRIVATE platform_desktop)
add_test(NAME platform_runtime_exit_check COMMAND platform_runtime_exit_check)
set_tests_properties(platform_runtime_exit_check PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60)
