#pragma once

#include <QDateTime>
#include <QString>

// Transport names: how a recording travels to a recognizer.
extern const QString LXAudioTransportOggOpus;        // "ogg_opus"
extern const QString LXAudioTransportPCMWAV;         // "pcm_wav"
extern const QString LXAudioTransportApplePCMBuffer; // "apple_pcm_buffer"
// Archive formats, in the order the recording archive tries them.
extern const QString LXAudioArchiveOggOpus; // "ogg_opus"
extern const QString LXAudioArchiveM4AAAC;  // "m4a_aac"
extern const QString LXAudioArchiveWAVPCM;  // "wav_pcm"

// How one recording travels to one provider and model, and why: filled by
// LXAudioStrategy::plan, only read by its callers.
struct LXAudioTransportPlan {
    QString provider;            // as given; empty for absent
    QString model;               // as given; empty for absent
    QString requestedTransport;  // what this provider class would use
    QString actualTransport;     // what will be used
    QString archiveFormat;       // always the first archive choice, "ogg_opus"
    QString fallbackReason;      // empty when Ogg Opus is used
    QString opusCapabilityState; // "available", "coolingDown" or "encoderUnavailable"
    QDateTime opusCooldownUntil; // invalid when there is none
    bool supportsOpus = false;   // neither the on-device recognizer nor a local engine
    bool requiresPCM = false;    // the on-device recognizer or a local engine
    bool realtime = false;       // planned for a streaming recognizer
    bool fallbackUsed = false;   // Opus was possible for the class but is not used
    QString fallbackPolicy;      // the fixed fallback order, for the diagnostics
};
