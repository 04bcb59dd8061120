#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// What a dictation asks of a streaming recognizer, whichever service is behind it. The
// controller keeps the one it made behind this interface and drives it through these
// operations alone.
//
// - Made on any thread; nothing connects before start.
// - start returns at once and connects in the background. It counts once; a start after
//   cancel does nothing.
// - The ready handler runs exactly once unless cancel comes first: without an error when
//   audio can flow, else with the error, which covers every failure before ready.
// - The update handler runs after ready, any number of times, with the whole transcript so
//   far (never a delta) and whether the result that produced it is final for its sentence.
// - The failure handler runs at most once, with the same error a pending or later finish
//   gets. A recognizer may report a failure before ready to it as well as to the ready
//   handler; callers treat both alike.
// - appendPCMData takes normalized PCM16 (16 kHz mono) of any length from any thread and
//   returns at once; empty data is ignored. Audio before ready is held within a limit;
//   audio after finish, after the end or after cancel is dropped.
// - finish's completion runs exactly once unless cancel comes first: with the final
//   transcript (possibly empty) and no error, or with no transcript and the error. After the
//   recognizer already finished or failed it answers at once with that outcome.
// - cancel returns at once and may be repeated: the socket closes, every handler is dropped
//   and a pending completion never runs. Calls already queued to the main thread still run,
//   so callers check that their dictation is current.
// - Every handler and completion runs on the main thread, asynchronously, in the order the
//   recognizer produced them.
// - Recognizers are made as shared objects: every piece of work one schedules (its queue's
//   tasks, socket completions, timers) holds it, so it lives until the last has run.
class LXRealtimeTranscribing {
public:
    using ReadyHandler = std::function<void(const std::optional<platform::Error> &error)>;
    using UpdateHandler = std::function<void(const QString &transcript, bool isFinal)>;
    using FailureHandler = std::function<void(const platform::Error &error)>;
    using FinishCompletion = std::function<void(const std::optional<QString> &transcript,
                                                const std::optional<platform::Error> &error)>;

    virtual ~LXRealtimeTranscribing() = default;

    virtual void start(ReadyHandler readyHandler, UpdateHandler updateHandler,
                       FailureHandler failureHandler) = 0;
    virtual void appendPCMData(const QByteArray &pcm) = 0;
    virtual void finish(FinishCompletion completion) = 0;
    virtual void cancel() = 0;
    // The last transcript reported; written on the recognizer's own queue, so callers use the
    // handler arguments instead while it runs.
    virtual QString latestTranscript() const = 0;
};
