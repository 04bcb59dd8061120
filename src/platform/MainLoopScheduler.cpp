#include "platform/MainLoopScheduler.h"

#include "platform/Time.h"

#include <cmath>

namespace platform {

namespace {

class SystemMainLoopScheduler final : public MainLoopScheduler {
public:
    double now() const override { return monotonicSeconds(); }
    void after(double seconds, Task task) override {
        MainQueue::afterDelay(static_cast<int>(std::lround(std::max(seconds, 0.0) * 1000.0)),
                              std::move(task));
    }
};

} // namespace

MainLoopScheduler &MainLoopScheduler::system() {
    static SystemMainLoopScheduler scheduler;
    return scheduler;
}

} // namespace platform
