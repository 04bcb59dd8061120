#pragma once

#include "platform/SpeechRecognizer.h"

#include <QString>

#include <optional>

// One recording's running transcript from the on-device recognizer. Each result carries the
// best reading of the stretch of speech the recognizer works on now, in timed segments; after
// a pause the recognizer may start over with times near zero. The timeline maps every
// result onto one axis across such restarts and keeps the text in two halves: what no result
// can revise any more (committed) and the stretch being recognised (hypothesis).
struct LXAppleSpeechTimeline {
    QString committedTranscript;
    QString currentHypothesis;
    // Always the merge of the two halves, after every result.
    QString streamingTranscript;
    // The streaming transcript when a result marked final arrived.
    QString finalTranscript;
    // Seconds added to the recognizer's times to place them on the recording's axis.
    double timestampOffset = 0;
    double lastLocalEnd = 0;
    double lastGlobalEnd = 0;
    double currentRangeStart = 0;
    double currentRangeEnd = 0;
    bool hasTimestampHistory = false;
    bool hasCurrentRange = false;
    long timelineResetCount = 0;
    // Compact characters removed as fuzzy overlap.
    qsizetype overlapCompactLength = 0;
    // Clock time of the last result with text.
    std::optional<double> lastUpdateTime;

    // Folds one result in; a result whose trimmed text is empty changes nothing.
    void update(const platform::SpeechRecognitionResult &result, double now);

private:
    QString merge(const QString &previous, const QString &next);
};
