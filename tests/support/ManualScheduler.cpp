#include "support/ManualScheduler.h"

#include <algorithm>

namespace testsupport {

void ManualScheduler::after(double seconds, platform::Task task) {
    pending_.emplace(std::make_pair(now_ + std::max(seconds, 0.0), nextOrder_++), std::move(task));
}

void ManualScheduler::advance(double seconds) {
    // A small tolerance so that a delay written as a sum of decimal steps is reached by
    // advancing the same sum.
    const double end = now_ + seconds + 1e-9;
    while (!pending_.empty() && pending_.begin()->first.first <= end) {
        auto first = pending_.begin();
        now_ = std::max(now_, first->first.first);
        platform::Task task = std::move(first->second);
        pending_.erase(first);
        task();
    }
    now_ = std::max(now_, end - 1e-9);
}

} // namespace testsupport
