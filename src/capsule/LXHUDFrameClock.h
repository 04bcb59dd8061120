#pragma once

#include "platform/MainLoopScheduler.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

// Something of the capsule that moves: asked for one frame at a time.
class LXHUDFrameClient {
public:
    virtual ~LXHUDFrameClient() = default;
    // Steps to `now` (seconds on the capsule's clock) and repaints; false when it needs no
    // further frames.
    virtual bool advanceFrame(double now) = 0;
};

// The capsule's one frame clock: a timer at the display's refresh rate that runs only while
// something asks for frames and the capsule is on screen. Time is read from the capsule's
// scheduler, so every animation is a function of the same monotonic clock.
class LXHUDFrameClock : public QObject {
    Q_OBJECT
public:
    LXHUDFrameClock(platform::MainLoopScheduler &scheduler, QObject *parent = nullptr);

    double now() const { return scheduler_.now(); }
    // Asks for frames until the client's advanceFrame returns false. The client must be a
    // QObject too; a destroyed one is dropped.
    void request(QObject *owner, LXHUDFrameClient *client);
    // While suspended (the capsule is off screen) nothing wakes; requests wait for the resume.
    void setSuspended(bool suspended);
    bool isSuspended() const { return suspended_; }
    bool isTicking() const { return timer_.isActive(); }
    bool hasClients() const { return !clients_.empty(); }
    // One frame now; the timer calls it, tests may too.
    void tick();

private:
    void updateTimer();

    platform::MainLoopScheduler &scheduler_;
    QTimer timer_;
    bool suspended_ = true;
    std::vector<std::pair<QPointer<QObject>, LXHUDFrameClient *>> clients_;
};
