# Audio: microphone input, buffers of the device format, the sample-rate converter and
# the file decoder. libpulse tells which source the user chose as the default microphone.
find_package(Qt6 REQUIRED COMPONENTS Multimedia)
pkg_check_modules(FFMPEG_AUDIO REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AudioBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioFileDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PulseDefaultSource.cpp)
target_link_libraries(platform PUBLIC PkgConfig::FFMPEG_AUDIO Qt6::Multimedia PRIVATE PkgConfig::PULSE)
