# Start time, idle memory and idle wakeups of the whole program; run by bench/launch.sh.
add_executable(launch_bench ${CMAKE_CURRENT_LIST_DIR}/LaunchBench.cpp)
target_link_libraries(launch_bench PRIVATE Qt6::Core)
