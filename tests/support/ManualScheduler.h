#pragma once

#include "platform/MainLoopScheduler.h"

#include <cstdint>
#include <map>
#include <utility>

namespace testsupport {

// A main-loop scheduler whose clock moves only when the test advances it. Tasks run in the
// order they fall due (ties in the order they were added), each with the clock at its own
// due time, so work scheduled by a task that falls due within the same advance runs too.
class ManualScheduler final : public platform::MainLoopScheduler {
public:
    double now() const override { return now_; }
    void after(double seconds, platform::Task task) override;

    void advance(double seconds);
    size_t pendingCount() const { return pending_.size(); }

private:
    double now_ = 1000.0;
    std::uint64_t nextOrder_ = 0;
    std::map<std::pair<double, std::uint64_t>, platform::Task> pending_;
};

} // namespace testsupport
