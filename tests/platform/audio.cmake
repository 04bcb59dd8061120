# The default-microphone lookup and the output volume when PulseAudio is absent or silent;
# the file decoder; the cue sounds of every recording sound set.
brindlecove_add_test(NAME platform_audio_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PulseDefaultSourceTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AudioFileDecoderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CueSoundsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PulseOutputVolumeTest.cpp
  LIBS platform_audio settings)

# The user's default microphone recorded through a throwaway PulseAudio server.
add_executable(platform_pulse_mic_capture ${CMAKE_CURRENT_LIST_DIR}/PulseMicCapture.cpp)
target_link_libraries(platform_pulse_mic_capture PRIVATE brindlecove_test_support audio)
add_test(NAME platform_pulse_mic
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/pulse_mic_test.sh $<TARGET_FILE:platform_pulse_mic_capture>)
set_tests_properties(platform_pulse_mic PROPERTIES TIMEOUT 180)

# The cue player heard on the default output of a throwaway PulseAudio server.
add_executable(platform_pulse_cue_playback ${CMAKE_CURRENT_LIST_DIR}/PulseCuePlayback.cpp)
target_link_libraries(platform_pulse_cue_playback PRIVATE platform_audio)
add_test(NAME platform_pulse_cue
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/pulse_cue_test.sh $<TARGET_FILE:platform_pulse_cue_playback>)
set_tests_properties(platform_pulse_cue PROPERTIES TIMEOUT 120)
