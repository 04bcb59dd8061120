/*
 * Drives frame callbacks from one precise timer. Clients register through request, and each tick
 * calls advanceFrame on every registered client with the same time. A client stays registered only
 * while it returns true. The timer runs while at least one client waits and the clock is not
 * suspended, and each start takes its interval from the primary screen's refresh rate.
 */
#include "capsule/LXHUDFrameClock.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

LXHUDFrameClock::LXHUDFrameClock(platform::MainLoopScheduler &scheduler, QObject *parent)
    : QObject(parent), scheduler_(scheduler) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &LXHUDFrameClock::tick);
}

void LXHUDFrameClock::request(QObject *owner, LXHUDFrameClient *client) {
    // Each client appears once; a repeated request only rechecks the timer.
    const bool known = std::any_of(clients_.begin(), clients_.end(),
                                   [client](const auto &entry) { return entry.second == client; });
    if (!known)
        clients_.emplace_back(owner, client);
    updateTimer();
}

void LXHUDFrameClock::setSuspended(bool suspended) {
    suspended_ = suspended;
    updateTimer();
}

void LXHUDFrameClock::tick() {
    const double time = now();
    // A client may ask again from inside its frame; work on a copy.
    auto clients = std::move(clients_);
    clients_.clear();
    for (auto &[owner, client] : clients) {
        // A destroyed owner leaves the QPointer null, so that client is dropped without being
        // called.
        if (owner && client->advanceFrame(time)) {
            const bool known =
                std::any_of(clients_.begin(), clients_.end(),
                            [client = client](const auto &entry) { return entry.second == client; });
            if (!known)
                clients_.emplace_back(owner, client);
        }
    }
    updateTimer();
}

void LXHUDFrameClock::updateTimer() {
    if (suspended_ || clients_.empty()) {
        timer_.stop();
        return;
    }
    // A running timer keeps its interval; the refresh rate is read only when the timer starts.
    if (timer_.isActive())
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no screen, or a rate under 20 Hz, it falls back to 60. At 60 Hz the interval is
    // lround(16.67) = 17 ms, and at 144 Hz it is 7 ms.
    const double rate = screen && screen->refreshRate() >= 20 ? screen->refreshRate() : 60;
    timer_.start(std::max(1, static_cast<int>(std::lround(1000 / rate))));
}
