# Audio: microphone input, buffers of the device format, the sample-rate converter and
# the file decoder.
find_package(Qt6 REQUIRED COMPONENTS Multimedia)
pkg_check_modules(FFMPEG_AUDIO REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AudioBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioFileDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioInput.cpp)
target_link_libraries(platform PUBLIC PkgConfig::FFMPEG_AUDIO Qt6::Multimedia)
