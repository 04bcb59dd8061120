#pragma once

#include "ondevice/speech/LXAppleSpeechTimeline.h"
#include "platform/SpeechRecognizer.h"

#include <QString>

#include <memory>
#include <optional>

// The locale the on-device recognizer listens for: the "language" setting ("zh" when it is
// missing or empty), with "zh" and "cn" in any letter case meaning "zh-CN".
QString LXSpeechLocaleIdentifier();

// The timing text of a dictation recognised on the device; no polish seconds in raw mode.
QString LXAppleSpeechTimingText(double finalWaitSeconds, std::optional<double> polishSeconds,
                                const QString &localeIdentifier, const QString &polishModel,
                                long timelineRestarts, qsizetype overlapCharacters, bool usedFinal);

// One recording on the on-device recognizer: the recognizer and its task while they run,
// the running transcript, and the wait for the final result after the stop.
struct LXOnDeviceDictation {
    std::unique_ptr<platform::SpeechRecognizer> recognizer;
    std::shared_ptr<platform::SpeechRecognitionTask> task;
    QString localeIdentifier;
    LXAppleSpeechTimeline timeline;
    // From the stop until the transcript is taken or the path is torn down.
    bool waitingForFinal = false;
    // Set once, when the transcript is taken for delivery.
    bool processingStarted = false;
    bool usedFinal = false;
    // Scheduler clock.
    std::optional<double> stopTime;
    double finalWaitSeconds = 0;
};
