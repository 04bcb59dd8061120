#pragma once

#include "pipeline/LXHistoryRecord.h"
#include "pipeline/LXMetricsRecord.h"
#include "pipeline/LXPipelineHistoryContext.h"
#include "pipeline/LXPipelineSession.h"
#include "platform/Error.h"

#include <functional>
#include <memory>
#include <mutex>

// The single authority on which dictation is current: a small state machine under one
// recursive lock. Every operation may be called from any thread; a refused call changes
// nothing, calls no handler and answers false or a null session. When a session ends with
// records, the history handler, then the metrics handler, then the state-change handler
// run after the lock is released, synchronously on the thread that ended the session.
class LXPipelineCoordinator {
public:
    using StateChangeHandler = std::function<void(const LXPipelineSession &, LXPipelineState)>;
    using MetricsHandler = std::function<void(const LXPipelineSession &, const LXMetricsRecord &)>;
    using HistoryHandler = std::function<void(const LXPipelineSession &, const LXHistoryRecord &)>;

    LXPipelineCoordinator() = default;
    LXPipelineCoordinator(const LXPipelineCoordinator &) = delete;
    LXPipelineCoordinator &operator=(const LXPipelineCoordinator &) = delete;

    LXPipelineState state() const;
    quint64 generation() const;
    LXPipelineSession currentSession() const;
    bool isCurrentSession(const LXPipelineSession &session) const;

    void setStateChangeHandler(StateChangeHandler handler);
    void setMetricsHandler(MetricsHandler handler);
    void setHistoryHandler(HistoryHandler handler);

    LXPipelineSession beginRecordingInRawMode(bool rawMode);
    // Starting state Transcribing or Polishing; the identifier keeps the failed session's
    // UUID so its recovery task, recording and history stay linked.
    LXPipelineSession beginRecovery(const QString &sessionIdentifier, bool rawMode,
                                    LXPipelineState startingState,
                                    const std::shared_ptr<LXPipelineHistoryContext> &historyContext);
    bool attachHistoryContext(const std::shared_ptr<LXPipelineHistoryContext> &context,
                              const LXPipelineSession &session);
    bool markTranscribing(const LXPipelineSession &session);
    bool markPolishing(const LXPipelineSession &session);
    bool markInserting(const LXPipelineSession &session);
    bool completeSession(const LXPipelineSession &session, const LXMetricsRecord &metrics = {});
    // `error` may be null: the history then says "处理失败" and the metrics "error" is empty.
    bool failSession(const LXPipelineSession &session, const platform::Error *error,
                     const LXMetricsRecord &metrics = {});
    // Ends the session without any record (termination, a cancel before the stop).
    bool cancelSession(const LXPipelineSession &session);
    // `historyStatus` must be exactly LXHistoryStatusNoSpeech, LXHistoryStatusCancelled or
    // LXHistoryStatusNoText.
    bool cancelSession(const LXPipelineSession &session, const QString &historyStatus,
                       const LXMetricsRecord &metrics = {});

private:
    enum class Ending { Completed, Failed, Cancelled };

    bool isCurrentLocked(const LXPipelineSession &session) const;
    // A new generation and session in `state`; a recovery brings its history context.
    LXPipelineSession startSessionLocked(const QUuid &identifier, bool rawMode, LXPipelineState state,
                                         const std::shared_ptr<LXPipelineHistoryContext> &historyContext);
    bool moveLocked(const LXPipelineSession &session, LXPipelineState newState);
    bool move(const LXPipelineSession &session, LXPipelineState newState);
    bool end(const LXPipelineSession &session, Ending ending, const platform::Error *error,
             const QString &historyStatus, const LXMetricsRecord &metrics);
    void clearSessionLocked(LXPipelineState newState);
    LXMetricsRecord completedMetricsLocked(const LXPipelineSession &session, const QString &status,
                                           const platform::Error *error,
                                           const LXMetricsRecord &metrics) const;
    void notifyStateChange(const LXPipelineSession &session, LXPipelineState newState) const;

    mutable std::recursive_mutex mutex_;
    LXPipelineState state_ = LXPipelineState::Idle;
    LXPipelineSession currentSession_;
    quint64 generation_ = 0;
    QString currentTranscript_;
    std::shared_ptr<LXPipelineHistoryContext> currentHistoryContext_;
    StateChangeHandler stateChangeHandler_;
    MetricsHandler metricsHandler_;
    HistoryHandler historyHandler_;
};
