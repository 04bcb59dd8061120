#pragma once

#include "platform/Error.h"
#include "providers/LXRealtimeTranscribing.h"

#include <QString>

#include <memory>
#include <optional>

class LXVolcengineRealtimeTranscriber;

// One recording on a streaming recognizer: the recognizer, whether it is still connecting,
// the failure that will send the recording to the dispatcher after the stop, and the
// transcript and counters of what it streamed back.
struct LXStreamingDictation {
    std::shared_ptr<LXRealtimeTranscribing> recognizer;
    // The same recognizer when it is the Volcengine one, the only one with a transport
    // snapshot for the recording diagnostics.
    std::shared_ptr<LXVolcengineRealtimeTranscriber> volcengine;
    bool volcengineProvider = false;
    bool connecting = false;
    std::optional<platform::Error> captureError;
    quint64 updateCount = 0;
    quint64 finalSentenceCount = 0;
    QString streamingTranscript;
};

// The timing text of a streaming dictation; without polish seconds the raw form. `streamed`
// says whether the words came from the live stream or from the whole recording afterwards.
QString LXRealtimeTimingText(const QString &provider, bool streamed, quint64 updateCount,
                             quint64 finalSentenceCount, double transcribeSeconds,
                             std::optional<double> polishSeconds, const QString &transcribeModel,
                             const QString &polishModel);
