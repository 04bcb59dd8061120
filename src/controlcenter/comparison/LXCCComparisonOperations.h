#pragma once

#include "platform/Error.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// What the comparison tools ask of the application. Each operation returns at once and calls
// its completion once, on the main thread. An operation left empty is one the application
// does not offer: the tool then says that no executor is loaded and asks nothing.
struct LXCCComparisonOperations {
    using TranscriptCompletion =
        std::function<void(const QString &transcript, const std::optional<platform::Error> &error)>;
    using PolishCompletion =
        std::function<void(const QString &text, double seconds, const std::optional<platform::Error> &error)>;
    // Before each mode: its identifier, title, 1-based index and the number of modes.
    using RecognitionProgress =
        std::function<void(const QString &identifier, const QString &title, int index, int total)>;
    // One record per mode, in mode order: "identifier", "title", "seconds", "transcript",
    // "error", "scene".
    using RecognitionCompletion =
        std::function<void(const QList<QVariantMap> &results, const std::optional<platform::Error> &error)>;

    // The raw transcript of a test recording.
    std::function<void(const QString &audioPath, TranscriptCompletion completion)>
        transcribePolishComparisonAudio;
    // One module's polish of the transcript.
    std::function<void(const QString &transcript, const QString &provider, const QString &model,
                       const QString &styleIdentifier, double temperature, PolishCompletion completion)>
        runPolishComparison;
    // The four hint modes of one recognition provider on the test recording.
    std::function<void(const QString &provider, const QString &audioPath, RecognitionProgress progress,
                       RecognitionCompletion completion)>
        runRecognitionComparison;
};
