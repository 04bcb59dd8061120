# Start time and idle memory of the whole program beside a bare Qt program, with an empty
# and a large history; the history page of the whole program with an empty and a large
# history; the Control Center's opening and search at 10,000 records. Run by bench/launch.sh.
add_executable(launch_bench ${CMAKE_CURRENT_LIST_DIR}/LaunchBench.cpp)
find_package(X11 REQUIRED)
target_link_libraries(launch_bench PRIVATE bench_history Qt6::Core X11::X11)
add_executable(historypage_bench ${CMAKE_CURRENT_LIST_DIR}/HistoryPageBench.cpp)
target_link_libraries(historypage_bench PRIVATE bench_history Qt6::Core)
add_executable(bare_qt ${CMAKE_CURRENT_LIST_DIR}/BareQt.cpp)
target_link_libraries(bare_qt PRIVATE Qt6::Widgets)
add_executable(controlcenter_bench ${CMAKE_CURRENT_LIST_DIR}/ControlCenterBench.cpp)
target_link_libraries(controlcenter_bench PRIVATE controlcenter bench_history Qt6::Widgets)
