#pragma once

#include "support/TimeLimits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

// Runs the main event loop until the condition holds or the time is up; the time is a
// budget for waiting, stretched on a busy machine (testsupport::stretchedMs).
inline bool runUntil(const std::function<bool()> &condition, int timeoutMs = 5000) {
    const int budget = testsupport::stretchedMs(timeoutMs);
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > budget)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
