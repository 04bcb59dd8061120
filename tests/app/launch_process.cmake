# The program itself, started the way a user starts it: the command line, a second
# launch, signals and lock failures, the snapshot switches, each run with a throwaway home.
add_executable(app_process_tests ${CMAKE_CURRENT_LIST_DIR}/ProgramLaunch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnapshotsLeaveTheHome.cpp)
target_link_libraries(app_process_tests PRIVATE brindlecove_test_support app)
target_compile_definitions(app_process_tests PRIVATE BRINDLECOVE_PROGRAM="$<TARGET_FILE:brindlecove>")
add_dependencies(app_process_tests brindlecove)
add_test(NAME app_process_tests COMMAND app_process_tests --gtest_filter=-SnapshotSwitches.*)
set_tests_properties(app_process_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
# Every snapshot switch against a lived-in home; the capsule previews run their whole course.
add_test(NAME app_snapshot_home_tests COMMAND app_process_tests --gtest_filter=SnapshotSwitches.*)
set_tests_properties(app_snapshot_home_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
