#pragma once

#include "providers/LXPolishComparison.h"
#include "providers/LXRecognitionComparison.h"

#include <QString>

#include <functional>

// What the comparison tools ask of the application. Each operation returns at once and calls
// its completion once, on the main thread. An operation left empty is one the application
// does not offer: the tool then says that no executor is loaded and asks nothing.
struct LXCCComparisonOperations {
    // The raw transcript of a test recording.
    std::function<void(const QString &audioPath, LXPolishComparisonTranscriptCompletion completion)>
        transcribePolishComparisonAudio;
    // One module's polish of the transcript.
    std::function<void(const QString &transcript, const QString &provider, const QString &model,
                       const QString &styleIdentifier, double temperature,
                       LXPolishComparisonCompletion completion)>
        runPolishComparison;
    // The four hint modes of one recognition provider on the test recording.
    std::function<void(const QString &provider, const QString &audioPath,
                       LXRecognitionComparisonProgress progress,
                       LXRecognitionComparisonCompletion completion)>
        runRecognitionComparison;
};
