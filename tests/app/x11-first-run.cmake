# The program's first launch in a fresh home under openbox, on a throwaway X server started
# by the script: beside a panel that reserves its strip, and below a tray host that does not.
foreach(mode panel tray)
  add_test(NAME app_x11_first_run_${mode}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/x11_first_run_test.sh $<TARGET_FILE:brindlecove> ${mode})
  set_tests_properties(app_x11_first_run_${mode} PROPERTIES TIMEOUT 180)
endforeach()
