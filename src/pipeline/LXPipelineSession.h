#pragma once

#include "platform/CancelToken.h"

#include <QString>
#include <QUuid>

#include <memory>

// The coordinator's state. 1 to 4 are the busy states, the only ones with a current
// session.
enum class LXPipelineState : qint64 {
    Idle = 0,
    Recording = 1,
    Transcribing = 2,
    Polishing = 3,
    Inserting = 4,
    Cancelled = 5,
    Failed = 6,
};

// "idle", "recording", ... ; null for a value outside 0 to 6.
QString LXPipelineStateName(LXPipelineState state);

// The UUID of a session identifier written in its canonical 36-character form; null for
// any other text (braced, short, not a UUID).
QUuid LXPipelineSessionUUID(const QString &identifier);

// The identity of one dictation. Only the coordinator makes sessions, and a session never
// changes after, so it may be read on any thread. A default-constructed session stands
// for "no session".
class LXPipelineSession {
public:
    LXPipelineSession() = default;

    bool isNull() const { return identifier_.isNull(); }
    const QUuid &identifier() const { return identifier_; }
    // The canonical upper-case form written into metrics, history, recovery tasks and
    // recordings; empty for no session.
    QString identifierString() const;
    quint64 generation() const { return generation_; }
    bool isRawMode() const { return rawMode_; }
    // Cancelled by the coordinator when the session stops being current (cancelled, failed,
    // completed, replaced), so that its network requests end instead of running to their
    // timeout. Shared by every copy of the session; null for "no session".
    const std::shared_ptr<platform::CancelToken> &cancelToken() const { return cancelToken_; }

    // Two session values denote the same session when identifier and generation agree.
    friend bool operator==(const LXPipelineSession &a, const LXPipelineSession &b) {
        return a.identifier_ == b.identifier_ && a.generation_ == b.generation_;
    }

private:
    friend class LXPipelineCoordinator;
    LXPipelineSession(const QUuid &identifier, quint64 generation, bool rawMode)
        : identifier_(identifier), generation_(generation), rawMode_(rawMode),
          cancelToken_(std::make_shared<platform::CancelToken>()) {}

    QUuid identifier_;
    quint64 generation_ = 0;
    bool rawMode_ = false;
    std::shared_ptr<platform::CancelToken> cancelToken_;
};
