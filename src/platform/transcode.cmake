# AAC in M4A for the recording archive's fallback, on FFmpeg's own encoder and muxer.
pkg_check_modules(FFMPEG_AAC REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/AacM4aWriter.cpp)
target_link_libraries(platform PUBLIC PkgConfig::FFMPEG_AAC)
