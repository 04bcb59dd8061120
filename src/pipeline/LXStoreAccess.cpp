#include "pipeline/LXStoreAccess.h"

#include <atomic>

namespace {

std::atomic<LXStoreAccess> &sharedAccess() {
    static std::atomic<LXStoreAccess> access{LXStoreAccess::ReadWrite};
    return access;
}

} // namespace

LXStoreAccess LXSharedStoreAccess() {
    return sharedAccess().load();
}

void LXOpenSharedStoresReadOnlyForProcess() {
    sharedAccess().store(LXStoreAccess::ReadOnly);
}
