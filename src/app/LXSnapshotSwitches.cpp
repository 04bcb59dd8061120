/*
 * Holds the table of developer switches and the steps that pick one and run it.
 * LXMatchingSnapshotSwitch compares the first argument and the argument count with each table
 * entry, leaving a trailing option word out of the count. LXRunSnapshotSwitch then puts settings,
 * keys and stores into their non-writing modes before calling the entry's run. A preview's run
 * then ends in LXRunShownPreview's event loop.
 */
#include "app/LXSnapshotSwitches.h"

#include "app/LXCapsuleSnapshotModes.h"
#include "app/LXControlCenterSnapshotModes.h"
#include "app/LXSettingsSnapshotModes.h"
#include "pipeline/LXStoreAccess.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "platform/Log.h"

#include <QApplication>
#include <QTimer>

#include <array>

namespace {

// Whether the arguments after the switch end with its option (none when null).
bool endsWithOption(const QByteArrayList &arguments, const char *option) {
    // size() > 2 keeps the switch name itself from being taken as the option: "prog
    // --with-history" has only two arguments and nothing is stripped.
    return option && arguments.size() > 2 && arguments.last() == QByteArrayView(option);
}

// The Control Center snapshot from the optional page argument at that position (null when it
// was not given) and the option.
LXControlCenterSnapshot controlCenter(const QByteArrayList &arguments, qsizetype pageIndex, bool dark) {
    const bool storedHistory = endsWithOption(arguments, LXSnapshotStoredHistoryOption);
    // A trailing option is left out of the count, so it is never read as the page. For "prog
    // --render-control-center out.png history --with-history" the count is 4 and index 3 gives
    // "history". Without "history" the count is 3, and the page is null.
    const qsizetype count = arguments.size() - (storedHistory ? 1 : 0);
    return {pageIndex < count ? QString::fromUtf8(arguments.at(pageIndex)) : QString(), dark, storedHistory};
}

// The modes arrive with their windows (capsule, classic settings, Control Center); each
// fills in its `run` here.
constexpr std::array<LXSnapshotSwitch, 12> kSwitches{{
    {"--preview-hud", 2, 2, [](const QByteArrayList &) { return LXRunHUDPreview(); }},
    {"--preview-hud-wide-stress", 2, 2,
     [](const QByteArrayList &) { return LXRunHUDWideStressPreview(false); }},
    {"--preview-hud-end-pulse-stress", 2, 2,
     [](const QByteArrayList &) { return LXRunHUDWideStressPreview(true); }},
    {"--preview-hud-entrance-stress", 2, 2,
     [](const QByteArrayList &) { return LXRunHUDEntranceStressPreview(); }},
    {"--render-hud", 3, 3, [](const QByteArrayList &a) { return LXRenderHUDPreview(a.at(2).constData()); }},
    {"--render-hud-end-pulse-peak", 3, 3,
     [](const QByteArrayList &a) { return LXRenderHUDRecordingEndPeak(a.at(2).constData()); }},
    {"--preview-settings", 2, 2, [](const QByteArrayList &) { return LXRunSettingsPreview(); }},
    {"--render-settings", 3, 3,
     [](const QByteArrayList &a) { return LXRenderSettingsPreview(a.at(2).constData()); }},
    {"--preview-control-center", 2, 3,
     [](const QByteArrayList &a) { return LXRunControlCenterPreview(controlCenter(a, 2, false)); },
     LXSnapshotStoredHistoryOption},
    {"--preview-control-center-dark", 2, 3,
     [](const QByteArrayList &a) { return LXRunControlCenterPreview(controlCenter(a, 2, true)); },
     LXSnapshotStoredHistoryOption},
    {"--render-control-center", 3, 4,
     [](const QByteArrayList &a) {
         // The output path is at index 2 and the optional page at index 3.
         return LXRenderControlCenterPreview(a.at(2).constData(), controlCenter(a, 3, false));
     },
     LXSnapshotStoredHistoryOption},
    {"--render-control-center-dark", 3, 4,
     [](const QByteArrayList &a) {
         return LXRenderControlCenterPreview(a.at(2).constData(), controlCenter(a, 3, true));
     },
     LXSnapshotStoredHistoryOption},
}};

} // namespace

// The span views the static table, so entries and the pointers LXMatchingSnapshotSwitch returns
// stay valid for the whole process.
std::span<const LXSnapshotSwitch> LXSnapshotSwitches() {
    return kSwitches;
}

QByteArrayList LXCommandLineArguments(int argc, char *argv[]) {
    QByteArrayList arguments;
    // argv[0], the program path, is kept, so index 1 is the switch and every count includes the
    // path.
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

const LXSnapshotSwitch *LXMatchingSnapshotSwitch(const QByteArrayList &arguments) {
    // A command line with only the program path names no switch.
    if (arguments.size() < 2)
        return nullptr;
    for (const LXSnapshotSwitch &candidate : kSwitches) {
        // The option is discounted per candidate, since only entries that declare one accept it.
        // For "prog --preview-settings --with-history" the count stays 3, above that entry's
        // maximum of 2, so nothing matches.
        const int count =
            static_cast<int>(arguments.size()) - (endsWithOption(arguments, candidate.option) ? 1 : 0);
        // The first fitting entry wins; the table's twelve names all differ, so at most one entry
        // can fit.
        if (arguments.at(1) == QByteArrayView(candidate.name) && count >= candidate.minimumArgumentCount &&
            count <= candidate.maximumArgumentCount)
            return &candidate;
    }
    return nullptr;
}

int LXRunSnapshotSwitch(const LXSnapshotSwitch &snapshot, const QByteArrayList &arguments) {
    // These three steps come before run, so the window the mode builds reads through in-memory
    // settings, a read-only keychain and read-only stores.
    platform::Defaults::keepChangesInMemoryForProcess();
    // Wraps the current standard keychain and installs the wrapper as the standard one for the
    // rest of the process.
    platform::Keychain::setStandard(platform::makeReadOnlyKeychain(platform::Keychain::standard()));
    LXOpenSharedStoresReadOnlyForProcess();
    return snapshot.run(arguments);
}

void LXRunShownPreview() {
    // A zero-delay timer fires only once exec has started the event loop, so the log line marks
    // the moment the shown window's events are being handled.
    QTimer::singleShot(0, [] { platform::log(QStringLiteral("Brindlecove preview shown")); });
    QApplication::exec();
}
