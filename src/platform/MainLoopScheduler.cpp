#include "platform/MainLoopScheduler.h"

#include "platform/Queues.h"
#include "platform/Time.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>

namespace platform {

namespace {

class SystemMainLoopScheduler final : public MainLoopScheduler {
public:
    double now() const override { return monotonicSeconds(); }
    // Precise even for long delays: Qt lets a coarse timer (its choice from 2 s on) fire up to
    // 5 % early, which would reorder steps that are all measured from one start.
    void after(double seconds, Task task) override {
        const int milliseconds = static_cast<int>(std::lround(std::max(seconds, 0.0) * 1000.0));
        MainQueue::async([milliseconds, task = std::move(task)]() mutable {
            QTimer::singleShot(milliseconds, Qt::PreciseTimer, QCoreApplication::instance(), std::move(task));
        });
    }
};

} // namespace

MainLoopScheduler &MainLoopScheduler::system() {
    static SystemMainLoopScheduler scheduler;
    return scheduler;
}

} // namespace platform
