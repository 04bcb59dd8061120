add_executable(history_bench ${CMAKE_CURRENT_LIST_DIR}/HistoryBench.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchHistory.cpp)
target_link_libraries(history_bench PRIVATE pipeline benchmark::benchmark)
