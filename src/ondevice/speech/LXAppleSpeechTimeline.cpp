#include "ondevice/speech/LXAppleSpeechTimeline.h"

#include "ondevice/speech/LXAppleSpeechTranscript.h"

#include <algorithm>
#include <limits>

namespace {

// A result ending this much before the previous one's end means the recognizer started over.
constexpr double kRestartGap = 1.0;
// Where a restarted timeline is placed after everything seen before it.
constexpr double kRestartSpacing = 0.08;
// A result starting this close to the current stretch's start revises it.
constexpr double kRevisionWindow = 0.2;
// A result starting this close after the current stretch's end continues it.
constexpr double kContinuationWindow = 0.35;
// A revision this much shorter than the hypothesis is merged in rather than replacing it.
constexpr double kShortRevisionRatio = 0.45;
constexpr double kMinimumSegmentDuration = 0.01;

} // namespace

QString LXAppleSpeechTimeline::merge(const QString &previous, const QString &next) {
    qsizetype dropped = 0;
    const QString merged = LXMergeAppleSpeechTranscript(previous, next, &dropped);
    overlapCompactLength += dropped;
    return merged;
}

void LXAppleSpeechTimeline::update(const platform::SpeechRecognitionResult &result, double now) {
    const QString text = LXTrimTranscript(result.formattedText);
    if (text.isEmpty())
        return;
    lastUpdateTime = now;

    if (result.segments.empty()) {
        currentHypothesis = merge(currentHypothesis, text);
    } else {
        double start = std::numeric_limits<double>::max();
        double end = 0;
        bool timed = false;
        for (const platform::SpeechSegment &segment : result.segments) {
            if (LXTrimTranscript(segment.text).isEmpty())
                continue;
            timed = true;
            start = std::min(start, segment.timestamp);
            end = std::max(end, segment.timestamp + std::max(segment.duration, kMinimumSegmentDuration));
        }
        if (!timed)
            return;
        if (hasTimestampHistory && lastLocalEnd > end + kRestartGap) {
            committedTranscript = merge(committedTranscript, currentHypothesis);
            currentHypothesis.clear();
            hasCurrentRange = false;
            timestampOffset = lastGlobalEnd + kRestartSpacing - start;
            ++timelineResetCount;
        }
        const double globalStart = start + timestampOffset;
        const double globalEnd = end + timestampOffset;
        lastLocalEnd = end;
        lastGlobalEnd = std::max(lastGlobalEnd, globalEnd);
        hasTimestampHistory = true;

        if (!hasCurrentRange) {
            currentHypothesis = text;
            currentRangeStart = globalStart;
            currentRangeEnd = globalEnd;
            hasCurrentRange = true;
        } else if (globalStart <= currentRangeStart + kRevisionWindow) {
            // A short re-reading must not wipe a long hypothesis.
            if (double(text.size()) < kShortRevisionRatio * double(currentHypothesis.size()))
                currentHypothesis = merge(currentHypothesis, text);
            else
                currentHypothesis = text;
            currentRangeEnd = std::max(currentRangeEnd, globalEnd);
        } else if (globalStart <= currentRangeEnd + kContinuationWindow) {
            currentHypothesis = merge(currentHypothesis, text);
            currentRangeEnd = std::max(currentRangeEnd, globalEnd);
        } else {
            committedTranscript = merge(committedTranscript, currentHypothesis);
            currentHypothesis = text;
            currentRangeStart = globalStart;
            currentRangeEnd = globalEnd;
        }
    }
    streamingTranscript = LXMergeAppleSpeechTranscript(committedTranscript, currentHypothesis);
    if (result.isFinal)
        finalTranscript = streamingTranscript;
}
