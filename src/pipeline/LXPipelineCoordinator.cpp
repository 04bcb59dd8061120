/*
 * Tracks the one current dictation session and moves it through Recording, Transcribing, optional
 * Polishing and Inserting, then ends it as Idle, Failed or Cancelled. Each session carries a
 * generation that rises on every start and every cancel. Callers hand back the session they were
 * given, and comparing it with currentSession_ refuses stale work. All state lives behind mutex_.
 * Handler copies are taken under the lock and called after it is released. Ending a session with
 * records builds the history record through LXPipelineBuildHistoryRecord and fills the metrics row
 * before any handler runs.
 */
#include "pipeline/LXPipelineCoordinator.h"

#include "pipeline/LXPipelineHistoryRecordBuilder.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Busy states block a new start and are the ones a failure or cancel may end. Idle, Failed and
// Cancelled are not busy, so a new recording may start as soon as a session has ended.
bool isBusy(LXPipelineState state) {
    return state == LXPipelineState::Recording || state == LXPipelineState::Transcribing ||
           state == LXPipelineState::Polishing || state == LXPipelineState::Inserting;
}

// These are the three history statuses the recording cancel overload accepts. Any other text, even
// one that differs only in spacing, makes that overload return false before the lock is taken.
bool isHistoryCancelStatus(const QString &status) {
    return status == LXHistoryStatusNoSpeech || status == LXHistoryStatusCancelled ||
           status == LXHistoryStatusNoText;
}

} // namespace

// Each getter reads under the lock, so it never sees a half-made change, but the value may be
// stale once it is returned.
LXPipelineState LXPipelineCoordinator::state() const {
    Lock lock(mutex_);
    return state_;
}

quint64 LXPipelineCoordinator::generation() const {
    Lock lock(mutex_);
    return generation_;
}

LXPipelineSession LXPipelineCoordinator::currentSession() const {
    Lock lock(mutex_);
    return currentSession_;
}

bool LXPipelineCoordinator::isCurrentSession(const LXPipelineSession &session) const {
    Lock lock(mutex_);
    return isCurrentLocked(session);
}

// A null session never matches. After clearSessionLocked the current session is null, so every
// handle from an ended session is refused.
bool LXPipelineCoordinator::isCurrentLocked(const LXPipelineSession &session) const {
    // A current session always carries the latest generation: comparing with it is enough.
    return !session.isNull() && session == currentSession_;
}

// Handlers are replaced under the lock. A notification already in progress keeps the copy it took,
// so the new handler applies from the next call on.
void LXPipelineCoordinator::setStateChangeHandler(StateChangeHandler handler) {
    Lock lock(mutex_);
    stateChangeHandler_ = std::move(handler);
}

void LXPipelineCoordinator::setMetricsHandler(MetricsHandler handler) {
    Lock lock(mutex_);
    metricsHandler_ = std::move(handler);
}

void LXPipelineCoordinator::setHistoryHandler(HistoryHandler handler) {
    Lock lock(mutex_);
    historyHandler_ = std::move(handler);
}

// Returns a null session while another session is busy, for example a second start during
// Transcribing. The state-change handler runs after the lock is dropped, so it may call back into
// the coordinator.
LXPipelineSession LXPipelineCoordinator::beginRecordingInRawMode(bool rawMode) {
    LXPipelineSession session;
    {
        Lock lock(mutex_);
        if (isBusy(state_))
            return {};
        session = startSessionLocked(QUuid::createUuid(), rawMode, LXPipelineState::Recording, nullptr);
    }
    notifyStateChange(session, LXPipelineState::Recording);
    return session;
}

LXPipelineSession
LXPipelineCoordinator::beginRecovery(const QString &sessionIdentifier, bool rawMode,
                                     LXPipelineState startingState,
                                     const std::shared_ptr<LXPipelineHistoryContext> &historyContext) {
    // Checks that need no shared state run before locking: an empty identifier, a missing context,
    // or a starting state other than Transcribing or Polishing each give a null session.
    if (sessionIdentifier.isEmpty() || !historyContext ||
        (startingState != LXPipelineState::Transcribing && startingState != LXPipelineState::Polishing))
        return {};
    LXPipelineSession session;
    {
        Lock lock(mutex_);
        if (isBusy(state_))
            return {};
        // The recovered session reuses the given UUID but still gets a fresh generation from
        // startSessionLocked. Text that does not parse as a UUID is refused.
        const QUuid identifier = LXPipelineSessionUUID(sessionIdentifier);
        if (identifier.isNull())
            return {};
        session = startSessionLocked(identifier, rawMode, startingState, historyContext);
    }
    notifyStateChange(session, startingState);
    return session;
}

LXPipelineSession
LXPipelineCoordinator::startSessionLocked(const QUuid &identifier, bool rawMode, LXPipelineState state,
                                          const std::shared_ptr<LXPipelineHistoryContext> &historyContext) {
    // Incrementing first gives each start a generation that no earlier handle holds (7 after 6),
    // even when a recovery reuses the UUID.
    ++generation_;
    currentSession_ = LXPipelineSession(identifier, generation_, rawMode);
    // Seeding the transcript from a recovery context lets the metrics rawLength and the history
    // fallback text use it before any new transcription; a fresh recording starts empty.
    currentTranscript_ = historyContext ? historyContext->rawTranscript : QString();
    currentHistoryContext_ = historyContext;
    state_ = state;
    return currentSession_;
}

bool LXPipelineCoordinator::attachHistoryContext(const std::shared_ptr<LXPipelineHistoryContext> &context,
                                                 const LXPipelineSession &session) {
    Lock lock(mutex_);
    // A context may be attached only once, and only while the current session is still Recording.
    // A recovery session already carries one, so attaching to it fails.
    if (!context || !isCurrentLocked(session) || state_ != LXPipelineState::Recording ||
        currentHistoryContext_)
        return false;
    currentHistoryContext_ = context;
    return true;
}

bool LXPipelineCoordinator::markTranscribing(const LXPipelineSession &session) {
    return move(session, LXPipelineState::Transcribing);
}

bool LXPipelineCoordinator::markPolishing(const LXPipelineSession &session) {
    return move(session, LXPipelineState::Polishing);
}

bool LXPipelineCoordinator::markInserting(const LXPipelineSession &session) {
    return move(session, LXPipelineState::Inserting);
}

// Shared by the three mark methods: the transition happens under the lock and the notification
// after it. A refused transition notifies nothing.
bool LXPipelineCoordinator::move(const LXPipelineSession &session, LXPipelineState newState) {
    {
        Lock lock(mutex_);
        if (!moveLocked(session, newState))
            return false;
    }
    notifyStateChange(session, newState);
    return true;
}

// The forward steps of a running session; a raw-mode session skips polishing.
bool LXPipelineCoordinator::moveLocked(const LXPipelineSession &session, LXPipelineState newState) {
    // Worked case: a raw session in Transcribing may go straight to Inserting. A polished session
    // in Transcribing is refused there and must pass through Polishing first. Any target other
    // than these three forward steps fails.
    if (!isCurrentLocked(session))
        return false;
    LXPipelineState required;
    switch (newState) {
    case LXPipelineState::Transcribing:
        required = LXPipelineState::Recording;
        break;
    case LXPipelineState::Polishing:
        if (session.isRawMode())
            return false;
        required = LXPipelineState::Transcribing;
        break;
    case LXPipelineState::Inserting:
        required = session.isRawMode() ? LXPipelineState::Transcribing : LXPipelineState::Polishing;
        break;
    default:
        return false;
    }
    if (state_ != required)
        return false;
    state_ = newState;
    return true;
}

// Accepted only when the state is Inserting; see end for the order of effects.
bool LXPipelineCoordinator::completeSession(const LXPipelineSession &session,
                                            const LXMetricsRecord &metrics) {
    return end(session, Ending::Completed, nullptr, QString(), metrics);
}

bool LXPipelineCoordinator::failSession(const LXPipelineSession &session, const platform::Error *error,
                                        const LXMetricsRecord &metrics) {
    return end(session, Ending::Failed, error, QString(), metrics);
}

// Raises the generation and clears the session without building a history record or a metrics row.
// Only the state-change handler runs, with Cancelled.
bool LXPipelineCoordinator::cancelSession(const LXPipelineSession &session) {
    {
        Lock lock(mutex_);
        if (!isCurrentLocked(session) || !isBusy(state_))
            return false;
        ++generation_;
        clearSessionLocked(LXPipelineState::Cancelled);
    }
    notifyStateChange(session, LXPipelineState::Cancelled);
    return true;
}

bool LXPipelineCoordinator::cancelSession(const LXPipelineSession &session, const QString &historyStatus,
                                          const LXMetricsRecord &metrics) {
    if (!isHistoryCancelStatus(historyStatus))
        return false;
    return end(session, Ending::Cancelled, nullptr, historyStatus, metrics);
}

// All bookkeeping happens in one lock hold, so no other call can see a session whose records are
// prepared while it is still current. The handlers then run after the lock is released.
bool LXPipelineCoordinator::end(const LXPipelineSession &session, Ending ending, const platform::Error *error,
                                const QString &historyStatus, const LXMetricsRecord &metrics) {
    HistoryHandler historyHandler;
    MetricsHandler metricsHandler;
    LXMetricsRecord completedMetrics;
    std::optional<LXHistoryRecord> record;
    LXPipelineState newState;
    {
        Lock lock(mutex_);
        // Completion requires Inserting, while failing or cancelling accepts any busy state.
        const bool accepted =
            ending == Ending::Completed ? state_ == LXPipelineState::Inserting : isBusy(state_);
        if (!accepted || !isCurrentLocked(session))
            return false;
        // The handler copies taken here are the ones called below, even if a setter replaces them
        // in the meantime.
        historyHandler = historyHandler_;
        metricsHandler = metricsHandler_;
        // Indexed by the Ending value, so this array must keep the enum's order: Completed,
        // Failed, Cancelled.
        static const QString statusNames[] = {QStringLiteral("completed"), QStringLiteral("failed"),
                                              QStringLiteral("cancelled")};
        completedMetrics =
            completedMetricsLocked(session, statusNames[static_cast<int>(ending)], error, metrics);
        // The record is built from a copy of the shared context taken at this moment, so later
        // writes to that context do not reach the record.
        const std::shared_ptr<LXPipelineHistoryContext> contextCopy =
            currentHistoryContext_ ? currentHistoryContext_->copy() : nullptr;
        record = LXPipelineBuildHistoryRecord(session, contextCopy.get(), currentTranscript_,
                                              {ending == Ending::Completed, error, historyStatus});
        // Only a cancel raises the generation here. Completion and failure keep it, yet
        // clearSessionLocked still makes every handle of the session stale.
        if (ending == Ending::Cancelled)
            ++generation_;
        newState = ending == Ending::Completed ? LXPipelineState::Idle
                   : ending == Ending::Failed  ? LXPipelineState::Failed
                                               : LXPipelineState::Cancelled;
        clearSessionLocked(newState);
    }
    // When there is no record (no context, or a completed session with empty final text), only the
    // history handler is skipped; the metrics handler still runs.
    if (historyHandler && record)
        historyHandler(session, *record);
    if (metricsHandler)
        metricsHandler(session, completedMetrics);
    notifyStateChange(session, newState);
    return true;
}

void LXPipelineCoordinator::clearSessionLocked(LXPipelineState newState) {
    // Whatever still runs for the session can only produce an outcome that is dropped; its
    // requests may end now instead of holding a queue thread until they time out.
    if (currentSession_.cancelToken())
        currentSession_.cancelToken()->cancel();
    state_ = newState;
    currentSession_ = LXPipelineSession();
    currentTranscript_ = QString();
    currentHistoryContext_.reset();
}

LXMetricsRecord LXPipelineCoordinator::completedMetricsLocked(const LXPipelineSession &session,
                                                              const QString &status,
                                                              const platform::Error *error,
                                                              const LXMetricsRecord &metrics) const {
    // Starts from the caller's row. Identity, status, rawOnly and error always overwrite the
    // caller's values, while rawLength and finalLength are only defaults. Example: a row with
    // finalLength 42 keeps 42 and gets rawLength from the current transcript's UTF-16 length, such
    // as 10. Without finalLength it gets 0.
    LXMetricsRecord completed = metrics;
    completed.insert(QStringLiteral("sessionIdentifier"), session.identifierString());
    completed.insert(QStringLiteral("generation"), static_cast<qulonglong>(session.generation()));
    completed.insert(QStringLiteral("status"), status);
    completed.insert(QStringLiteral("rawOnly"), session.isRawMode());
    if (!completed.contains(QStringLiteral("rawLength")))
        completed.insert(QStringLiteral("rawLength"), static_cast<qulonglong>(currentTranscript_.size()));
    if (!completed.contains(QStringLiteral("finalLength")))
        completed.insert(QStringLiteral("finalLength"), 0ULL);
    // The text is stored as the failing component wrote it, and is empty when there is no error or
    // its message is null. It is not cleaned here.
    completed.insert(QStringLiteral("error"),
                     error && !error->message.isNull() ? error->message : QStringLiteral(""));
    return completed;
}

// Reads the handler under the lock but calls it outside, so a blocking handler does not hold up
// calls from other threads.
void LXPipelineCoordinator::notifyStateChange(const LXPipelineSession &session,
                                              LXPipelineState newState) const {
    StateChangeHandler handler;
    {
        Lock lock(mutex_);
        handler = stateChangeHandler_;
    }
    if (handler)
        handler(session, newState);
}
