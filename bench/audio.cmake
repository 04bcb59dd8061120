add_executable(audio_bench ${CMAKE_CURRENT_LIST_DIR}/AudioBench.cpp)
target_link_libraries(audio_bench PRIVATE audio benchmark::benchmark)
