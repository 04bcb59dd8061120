# The program itself, started the way a user starts it: the command line, a second
# launch, signals and lock failures, the snapshot switches, each run with a throwaway home.
add_executable(app_process_tests ${CMAKE_CURRENT_LIST_DIR}/ProgramLaunch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnapshotsLeaveTheHome.cpp)
target_link_libraries(app_process_tests PRIVATE brindlecove_test_support app)
target_compile_definitions(app_process_tests PRIVATE BRINDLECOVE_PROGRAM="$<TARGET_FILE:brindlecove>")
add_dependencies(app_process_tests brindlecove)
# Each test is an entry of its own, named after the binary's old entries, so that ctest runs
# them side by side: each starts the program up to a dozen times, one launch after another,
# and as one entry they took over a minute on an idle machine and nine under load.
include(GoogleTest)
function(brindlecove_add_program_test_entries entry source)
  gtest_add_tests(TARGET app_process_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source} TEST_PREFIX "${entry}."
    TEST_LIST tests)
  set_tests_properties(${tests} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()
brindlecove_add_program_test_entries(app_process_tests ProgramLaunch.cpp)
# Every snapshot switch against a lived-in home; the capsule previews run their whole course.
brindlecove_add_program_test_entries(app_snapshot_home_tests SnapshotsLeaveTheHome.cpp)
