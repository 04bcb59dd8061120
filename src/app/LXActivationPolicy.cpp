#include "app/LXActivationPolicy.h"

#include <atomic>

namespace {
std::atomic<LXActivationPolicy> current{LXActivationPolicy::Regular};
} // namespace

void LXSetActivationPolicy(LXActivationPolicy policy) {
    current.store(policy);
}

LXActivationPolicy LXCurrentActivationPolicy() {
    return current.load();
}
