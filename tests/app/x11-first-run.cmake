# The program's first launch in a fresh home under openbox with a panel that reserves its
# strip, on a throwaway X server started by the script.
add_test(NAME app_x11_first_run
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/x11_first_run_test.sh $<TARGET_FILE:brindlecove>)
set_tests_properties(app_x11_first_run PROPERTIES TIMEOUT 180)
