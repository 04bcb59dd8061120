#include "platform/Appearance.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<AppearanceMode> chosen{AppearanceMode::System};
} // namespace

void setApplicationAppearance(AppearanceMode mode) {
    chosen.store(mode);
}

AppearanceMode applicationAppearance() {
    return chosen.load();
}

} // namespace platform
