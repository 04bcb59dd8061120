#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// Whether the user lets the program recognise speech. Linux asks nobody: the recognizers
// of this layer answer Authorized; the other values exist for doubles.
enum class SpeechAuthorizationStatus { NotDetermined = 0, Denied = 1, Restricted = 2, Authorized = 3 };

// One recognised word or phrase, timed in seconds from the start of the task's audio.
struct SpeechSegment {
    QString text;
    double timestamp = 0;
    double duration = 0;
};

// The best transcription of the audio so far. A result marked final is the last one of its
// task; the others are partial and may be revised by later ones.
struct SpeechRecognitionResult {
    QString formattedText;
    // Empty for a result without timing.
    std::vector<SpeechSegment> segments;
    bool isFinal = false;
};

// One buffer-fed recognition. Audio goes in as normalized PCM16 (16 kHz mono signed 16-bit
// little-endian) from any one thread; results come out through the task's handler.
class SpeechRecognitionTask {
public:
    virtual ~SpeechRecognitionTask() = default;
    // Queues audio for recognition; ignored after endAudio() or cancel().
    virtual void append(const QByteArray &pcm16) = 0;
    // No more audio: the recognizer finishes and delivers its final result (or an error).
    virtual void endAudio() = 0;
    // Stops recognising; the handler is not called once this returns.
    virtual void cancel() = 0;
};

// Called on a thread of the recognizer, never concurrently for one task: a result, or an
// error that ends the task.
using SpeechResultHandler =
    std::function<void(const std::optional<SpeechRecognitionResult> &, const std::optional<Error> &)>;

// A recognizer for one locale.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    virtual QString localeIdentifier() const = 0;
    // Whether it can recognise now (its model can be loaded).
    virtual bool isAvailable() const = 0;
    virtual SpeechAuthorizationStatus authorizationStatus() const {
        return SpeechAuthorizationStatus::Authorized;
    }
    // The answer may come on any thread.
    virtual void requestAuthorization(std::function<void(SpeechAuthorizationStatus)> answer) {
        answer(authorizationStatus());
    }
    // Starts recognising; null with an error when the recognizer cannot start.
    virtual std::shared_ptr<SpeechRecognitionTask> startTask(SpeechResultHandler handler,
                                                             Error *error = nullptr) = 0;
};

// Makes the recognizer for a locale, or null when no recognizer serves it.
using SpeechRecognizerFactory = std::function<std::unique_ptr<SpeechRecognizer>(const QString &locale)>;

// The on-device recognizers of this system: pocketsphinx with Debian's US English model for
// "en" and "en-US" (any letter case, "_" or "-"); null for every other locale.
std::unique_ptr<SpeechRecognizer> makeOnDeviceSpeechRecognizer(const QString &locale);

// Whether makeOnDeviceSpeechRecognizer serves the locale.
bool onDeviceSpeechRecognizerSupportsLocale(const QString &locale);

} // namespace platform
