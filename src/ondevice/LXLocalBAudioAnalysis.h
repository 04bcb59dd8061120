#pragma once

#include <QByteArray>

#include <cstdint>

// Whether a 16-bit PCM WAV holds speech at all, measured over 20 ms windows before any
// engine runs, so that silence costs no engine time and a stock phrase the engine
// invents for noise can be told apart from clear speech.
struct LXLocalBAudioAnalysis {
    bool parsed = false;
    bool hasSpeech = false;
    bool clearSpeech = false;
    uint64_t windowCount = 0;
    uint64_t voicedWindowCount = 0;
    double maxWindowRMS = 0;
    // Length of the measured audio; 0 when not parsed.
    double durationSeconds = 0;
};

uint32_t LXReadUInt32LE(const char *bytes);
uint16_t LXReadUInt16LE(const char *bytes);

LXLocalBAudioAnalysis LXLocalBAnalyzePCM16WAVData(const QByteArray &data);
