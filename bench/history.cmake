add_executable(history_bench ${CMAKE_CURRENT_LIST_DIR}/HistoryBench.cpp)
target_link_libraries(history_bench PRIVATE pipeline bench_history benchmark::benchmark)
