#include "app/LXSnapshotSwitches.h"

#include <array>

namespace {

// The modes arrive with their windows (capsule, classic settings, Control Center); each
// fills in its `run` here.
constexpr std::array<LXSnapshotSwitch, 12> kSwitches{{
    {"--preview-hud", 2, 2, nullptr},
    {"--preview-hud-wide-stress", 2, 2, nullptr},
    {"--preview-hud-end-pulse-stress", 2, 2, nullptr},
    {"--preview-hud-entrance-stress", 2, 2, nullptr},
    {"--render-hud", 3, 3, nullptr},
    {"--render-hud-end-pulse-peak", 3, 3, nullptr},
    {"--preview-settings", 2, 2, nullptr},
    {"--render-settings", 3, 3, nullptr},
    {"--preview-control-center", 2, 3, nullptr},
    {"--preview-control-center-dark", 2, 3, nullptr},
    {"--render-control-center", 3, 4, nullptr},
    {"--render-control-center-dark", 3, 4, nullptr},
}};

} // namespace

std::span<const LXSnapshotSwitch> LXSnapshotSwitches() {
    return kSwitches;
}

QByteArrayList LXCommandLineArguments(int argc, char *argv[]) {
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

const LXSnapshotSwitch *LXMatchingSnapshotSwitch(const QByteArrayList &arguments) {
    if (arguments.size() < 2)
        return nullptr;
    const int count = static_cast<int>(arguments.size());
    for (const LXSnapshotSwitch &candidate : kSwitches) {
        if (arguments.at(1) == QByteArrayView(candidate.name) && count >= candidate.minimumArgumentCount &&
            count <= candidate.maximumArgumentCount)
            return &candidate;
    }
    return nullptr;
}
