#pragma once

#include "platform/MainLoopScheduler.h"
#include "providers/LXRealtimeTranscribing.h"

#include <QMap>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>

// Streams normalized PCM16 to the Volcengine streaming recognizer over one WebSocket of
// binary frames: a full request, then numbered audio frames (raw PCM, or Ogg Opus pages when
// the audio transport plan says so), a negative final frame, and the growing transcript back.
// It is ready once the full request has been written, pads a stream shorter than 1.2 s with
// silence before the final frame, and reports a failure to the ready handler (before ready)
// and always to the failure handler. One transcriber serves one stream.
//
// All state lives on a serial queue of its own; the public operations only hop onto it. The
// work it schedules (queue tasks, socket completions, timers) keeps it alive, so it finishes
// its business even after its owner let it go.
class LXVolcengineRealtimeTranscriber final : public LXRealtimeTranscribing {
public:
    // The default bytes of PCM per audio frame: 200 ms.
    static constexpr quint64 kDefaultPCMChunkSize = 6400;

    // `model` null means the default "seed-asr-streaming-2.0" (an empty one stays empty); a
    // chunk size of 0 means the default. The ready (2 s) and final (12 s) timers run on the
    // scheduler's main loop.
    LXVolcengineRealtimeTranscriber(
        const QUrl &webSocketURL, const QString &appID, const QString &accessToken, const QString &model,
        const QStringList &hotwords, const QMap<QString, QString> &correctionWords = {},
        quint64 pcmChunkSize = kDefaultPCMChunkSize,
        platform::MainLoopScheduler &scheduler = platform::MainLoopScheduler::system());
    ~LXVolcengineRealtimeTranscriber() override;
    LXVolcengineRealtimeTranscriber(const LXVolcengineRealtimeTranscriber &) = delete;
    LXVolcengineRealtimeTranscriber &operator=(const LXVolcengineRealtimeTranscriber &) = delete;

    void start(ReadyHandler readyHandler, UpdateHandler updateHandler,
               FailureHandler failureHandler) override;
    void appendPCMData(const QByteArray &pcm) override;
    void finish(FinishCompletion completion) override;
    void cancel() override;
    QString latestTranscript() const override;

    // The "X-Api-Connect-Id" of the stream (upper-case UUID), fixed at creation; callers record
    // it as the cloud request id. Any thread.
    QString connectionIdentifier() const;
    // The realtime diagnostic snapshot, built on the state queue while the caller waits. Never
    // holds a credential.
    QVariantMap diagnosticSnapshot() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    QString connectionIdentifier_;
};
