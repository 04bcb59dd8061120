/*
 * Tests the controller that lowers the default output device's volume for a recording and puts it
 * back afterwards, against a fake output-volume backend that records calls and writes. Cases cover
 * beginning a cycle and ending it, a second begin while one is open, restoring on destruction, and
 * launch recovery from a persisted snapshot, checked through its single log line. The state the
 * cases share is the recovery snapshot in platform::Defaults under one key. The controller writes
 * it before lowering and removes it when restoring succeeds. Each case clears it so that one
 * case's leftovers cannot leak into the next.
 */
#include "audio/LXSystemVolumeController.h"

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "support/FakeOutputVolume.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

namespace {

using doubles::FakeOutputVolume;

constexpr float kTarget = 0.15f;

// An invalid QVariant when no snapshot is stored.
QVariant storedSnapshot() {
    return platform::Defaults::standard().object(LXSystemVolumeRecoverySnapshotDefaultsKey);
}

// Wall-clock seconds, to compare with the snapshot's createdAt and to age it in the repair cases.
double nowSeconds() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Numbers compare within float precision, since levels pass through 32-bit floats.
void expectReport(const QVariantMap &actual, const QVariantMap &expected, const std::string &context) {
    // Only the keys in expected are checked, so extra keys in actual pass.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        ASSERT_TRUE(actual.contains(it.key())) << context << ": no " << it.key().toStdString();
        const QVariant value = actual.value(it.key());
        // The tolerance applies when the expected value is a double, whatever type the actual
        // value has.
        if (it.value().typeId() == QMetaType::Double)
            EXPECT_NEAR(value.toDouble(), it.value().toDouble(), 1e-6)
                << context << ": " << it.key().toStdString();
        else
            EXPECT_EQ(value, it.value())
                << context << ": " << it.key().toStdString() << " is " << value.toString().toStdString();
    }
}

// The six keys that every report carries, whether or not a cycle began.
QVariantMap freshReport(bool enabled, double target) {
    return {{"systemVolumeDuckingEnabled", enabled}, {"systemVolumeTarget", target},
            {"systemVolumeChanged", false},          {"systemVolumeRestoreAttempted", false},
            {"systemVolumeRestored", false},         {"systemVolumeError", QString()}};
}

// Takes the map by value and overwrites or adds each changed key.
QVariantMap with(QVariantMap map, const QVariantMap &changes) {
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

class SystemVolumeControllerTest : public testing::Test {
protected:
    void SetUp() override {
        // One default device named "speaker" with number 3 and its element 0 at 0.8.
        fake->addDevice("speaker", 3, 0.8f);
        fake->defaultDevice = "speaker";
    }

    std::shared_ptr<FakeOutputVolume> fake = std::make_shared<FakeOutputVolume>();
};

struct BeginCase {
    const char *name;
    std::function<void(FakeOutputVolume &)> setUp;
    bool enabled;
    float target;
    // levelsAfter maps element numbers to the levels they must show after begin.
    QVariantMap report; // beyond the fresh report of the switch and the clamped target
    QMap<int, float> levelsAfter;
    bool active;
    bool changed;
    bool snapshot;
};

TEST_F(SystemVolumeControllerTest, BeginningACycle) {
    const auto noChange = [](FakeOutputVolume &) {};
    const BeginCase cases[] = {
        {"switch off", noChange, false, kTarget, {}, {{0, 0.8f}}, false, false, false},
        {"no default device",
         [](FakeOutputVolume &f) { f.defaultDevice.clear(); },
         true,
         kTarget,
         {{"systemVolumeError", "read_default_output:0"}},
         {{0, 0.8f}},
         false,
         false,
         false},
        {"server silent",
         [](FakeOutputVolume &f) { f.defaultDeviceStatus = platform::outputVolumeNoServerAnswer; },
         true,
         kTarget,
         {{"systemVolumeError", "read_default_output:8"}},
         {{0, 0.8f}},
         false,
         false,
         false},
        {"no readable level",
         [](FakeOutputVolume &f) { f.devices["speaker"].elements[0].readStatus = 6; },
         true,
         kTarget,
         {{"systemVolumeError", "read_volume:6"}},
         {{0, 0.8f}},
         false,
         false,
         false},
        {"louder than the target",
         noChange,
         true,
         kTarget,
         {{"systemVolumeChanged", true}, {"systemVolumeBeforeRecording", double(0.8f)}},
         {{0, kTarget}},
         true,
         true,
         true},
        {"already quieter",
         [](FakeOutputVolume &f) { f.devices["speaker"].elements[0].level = 0.10f; },
         true,
         kTarget,
         {{"systemVolumeBeforeRecording", double(0.10f)}},
         {{0, 0.10f}},
         true,
         false,
         false},
        {"channels without a settable overall level",
         [](FakeOutputVolume &f) {
             // Element 0 is marked unsettable, so it keeps 0.9, while the later elements end at
             // the target.
             f.devices["speaker"].elements = {{0, {0.9f, false}}, {1, {0.1f}}, {2, {0.9f}}};
         },
         true,
         kTarget,
         {{"systemVolumeChanged", true}, {"systemVolumeBeforeRecording", double(0.9f)}},
         {{0, 0.9f}, {1, kTarget}, {2, kTarget}},
         true,
         true,
         true},
        {"target above 1",
         noChange,
         true,
         2.0f,
         {{"systemVolumeBeforeRecording", double(0.8f)}},
         {{0, 0.8f}},
         true,
         false,
         false},
        {"target below 0",
         noChange,
         true,
         -1.0f,
         {{"systemVolumeChanged", true}, {"systemVolumeBeforeRecording", double(0.8f)}},
         {{0, 0.0f}},
         true,
         true,
         true},
        {"write refused",
         [](FakeOutputVolume &f) { f.devices["speaker"].elements[0].writeStatus = 7; },
         true,
         kTarget,
         {{"systemVolumeError", "set_volume:7"}},
         {{0, 0.8f}},
         true,
         false,
         false},
        {"device keeps its level",
         [](FakeOutputVolume &f) { f.devices["speaker"].ignoresWrites = true; },
         true,
         kTarget,
         {},
         {{0, 0.8f}},
         true,
         false,
         false},
    };
    // Each case builds its own fake and clears the stored snapshot, leaving the fixture's fake
    // unused.
    for (const BeginCase &c : cases) {
        platform::Defaults::standard().remove(LXSystemVolumeRecoverySnapshotDefaultsKey);
        auto devices = std::make_shared<FakeOutputVolume>();
        devices->addDevice("speaker", 3, 0.8f);
        devices->defaultDevice = "speaker";
        c.setUp(*devices);
        {
            // Scoped so the controller is destroyed, and restores what it changed, before the next
            // case.
            LXSystemVolumeController controller(devices);
            controller.beginDuckingIfEnabled(c.enabled, c.target);
            // Mirrors the controller's clamp to [0, 1]: a target of 2 becomes 1, above 0.8, so
            // nothing changes; −1 becomes 0 and lowers the level to 0.
            const double clamped = c.target > 1 ? 1.0 : c.target < 0 ? 0.0 : double(c.target);
            expectReport(controller.diagnostics(), with(freshReport(c.enabled, clamped), c.report), c.name);
            // An active controller reports one key beyond the six, the level before recording.
            EXPECT_EQ(controller.diagnostics().size(), 6 + int(controller.active())) << c.name;
            for (auto it = c.levelsAfter.cbegin(); it != c.levelsAfter.cend(); ++it)
                EXPECT_FLOAT_EQ(devices->level("speaker", it.key()), it.value())
                    << c.name << " element " << it.key();
            EXPECT_EQ(controller.active(), c.active) << c.name;
            EXPECT_EQ(controller.changed(), c.changed) << c.name;
            EXPECT_EQ(controller.deviceName(), c.active ? "speaker" : "") << c.name;
            EXPECT_EQ(storedSnapshot().isValid(), c.snapshot) << c.name;
            if (!c.enabled) {
                // With the switch off, the device must not even be read.
                EXPECT_EQ(devices->calls, 0) << c.name << ": the switch is off, yet the device was asked";
            }
        }
    }
}

TEST_F(SystemVolumeControllerTest, TheSnapshotIsWrittenBeforeTheFirstChange) {
    // With a 0.02 step the fake settles on 0.16 when asked for 0.15.
    fake->devices["speaker"].step = 0.02f;
    QVariantMap atFirstWrite;
    // The hook keeps only the snapshot seen before the first write, proving it was stored before
    // any change.
    fake->beforeWrite = [&] {
        if (atFirstWrite.isEmpty())
            atFirstWrite = storedSnapshot().toMap();
    };
    LXSystemVolumeController controller(fake);
    const double before = nowSeconds();
    controller.beginDuckingIfEnabled(true, kTarget);

    ASSERT_FALSE(atFirstWrite.isEmpty()) << "no snapshot when the volume was first set";
    EXPECT_EQ(atFirstWrite.value("deviceName"), "speaker");
    EXPECT_EQ(atFirstWrite.value("deviceID").toLongLong(), 3);
    EXPECT_NEAR(atFirstWrite.value("originalVolumes").toMap().value("0").toDouble(), 0.8, 1e-6);
    // Only element 0 is recorded, as the only element that was lowered.
    EXPECT_EQ(atFirstWrite.value("originalVolumes").toMap().keys(), QStringList{"0"});
    EXPECT_NEAR(atFirstWrite.value("duckedVolumes").toMap().value("0").toDouble(), kTarget, 1e-6);
    EXPECT_NEAR(atFirstWrite.value("createdAt").toDouble(), before, 5);

    // Once lowered, the snapshot holds what the device shows, which need not be the target.
    const float shown = 0.16f;
    EXPECT_NEAR(storedSnapshot().toMap().value("duckedVolumes").toMap().value("0").toDouble(), shown, 1e-6);
    ASSERT_TRUE(controller.duckedVolumes().has_value());
    EXPECT_FLOAT_EQ(float(controller.duckedVolumes()->value(0)), shown);
}

struct RestoreCase {
    const char *name;
    float startLevel;
    std::function<void(FakeOutputVolume &)> meanwhile;
    float speakerAfter;
    QVariantMap report;
    bool snapshotKept;
};

TEST_F(SystemVolumeControllerTest, EndingACycle) {
    const auto nothing = [](FakeOutputVolume &) {};
    // A level moved from 0.15 to 0.16 is within 0.02 of what was set and counts as untouched, so
    // 0.8 comes back. A move to 0.5 counts as the user's choice and is kept. A failed restore
    // keeps the snapshot for launch repair. A new default device does not stop the speaker from
    // being restored. A start at 0.10, below the target, needs no write.
    const RestoreCase cases[] = {
        {"untouched",
         0.8f,
         nothing,
         0.8f,
         {{"systemVolumeRestored", true},
          {"systemVolumeAfterRestore", double(0.8f)},
          {"systemVolumeError", ""}},
         false},
        {"user raised it",
         0.8f,
         [](FakeOutputVolume &f) { f.devices["speaker"].elements[0].level = 0.5f; },
         0.5f,
         {{"systemVolumeRestored", false},
          {"systemVolumeAfterRestore", double(0.5f)},
          {"systemVolumeError", "restore_skipped:user_changed_volume"}},
         false},
        {"user nudged it within 0.02",
         0.8f,
         [](FakeOutputVolume &f) { f.devices["speaker"].elements[0].level = 0.16f; },
         0.8f,
         {{"systemVolumeRestored", true}, {"systemVolumeError", ""}},
         false},
        {"device unplugged",
         0.8f,
         [](FakeOutputVolume &f) { f.devices.remove("speaker"); },
         0.0f,
         {{"systemVolumeRestored", false}, {"systemVolumeError", "restore_volume:0"}},
         true},
        {"write refused",
         0.8f,
         [](FakeOutputVolume &f) { f.devices["speaker"].elements[0].writeStatus = 7; },
         kTarget,
         {{"systemVolumeRestored", false}, {"systemVolumeError", "restore_volume:0"}},
         true},
        {"another device became the default",
         0.8f,
         [](FakeOutputVolume &f) {
             f.addDevice("headphones", 4, kTarget);
             f.defaultDevice = "headphones";
         },
         0.8f,
         {{"systemVolumeRestored", true}},
         false},
        {"nothing was lowered",
         0.10f,
         nothing,
         0.10f,
         {{"systemVolumeRestored", true}, {"systemVolumeAfterRestore", double(0.10f)}},
         false},
    };
    for (const RestoreCase &c : cases) {
        auto devices = std::make_shared<FakeOutputVolume>();
        devices->addDevice("speaker", 3, c.startLevel);
        devices->defaultDevice = "speaker";
        LXSystemVolumeController controller(devices);
        controller.beginDuckingIfEnabled(true, kTarget);
        c.meanwhile(*devices);
        // Counted after the interference so that only writes made by the restore are compared.
        const qsizetype writesBefore = devices->writes.size();

        controller.restoreIfNeeded();
        // Every case reports that a restore was attempted.
        expectReport(controller.diagnostics(), with(c.report, {{"systemVolumeRestoreAttempted", true}}),
                     c.name);
        if (devices->devices.contains("speaker")) {
            EXPECT_FLOAT_EQ(devices->level("speaker"), c.speakerAfter) << c.name;
        }
        if (devices->devices.contains("headphones")) {
            EXPECT_FLOAT_EQ(devices->level("headphones"), kTarget)
                << c.name << ": the wrong device was restored";
        }
        // A skipped restore, or a cycle that never lowered anything, must not write.
        if (c.report.value("systemVolumeError").toString().startsWith("restore_skipped") ||
            c.startLevel <= kTarget) {
            EXPECT_EQ(devices->writes.size(), writesBefore) << c.name << ": nothing should have been written";
        }
        EXPECT_EQ(storedSnapshot().isValid(), c.snapshotKept) << c.name;
        // Whatever the outcome, ending a cycle clears the active state, the saved levels and the
        // device name.
        EXPECT_FALSE(controller.active()) << c.name;
        EXPECT_FALSE(controller.originalVolumes().has_value()) << c.name;
        EXPECT_TRUE(controller.deviceName().isEmpty()) << c.name;
        // Cases that keep the snapshot would otherwise leave it for the next case.
        platform::Defaults::standard().remove(LXSystemVolumeRecoverySnapshotDefaultsKey);
    }
}

TEST_F(SystemVolumeControllerTest, ASecondBeginWhileOpenChangesNothing) {
    LXSystemVolumeController controller(fake);
    controller.beginDuckingIfEnabled(true, kTarget);
    const QVariantMap first = controller.diagnostics();
    const qsizetype writes = fake->writes.size();

    // A begin while a cycle is open is ignored, even with the switch off and another target: the
    // report, the writes and the level stay the same.
    controller.beginDuckingIfEnabled(false, 0.3f);
    EXPECT_EQ(controller.diagnostics(), first);
    EXPECT_EQ(fake->writes.size(), writes);
    EXPECT_FLOAT_EQ(fake->level("speaker"), kTarget);
}

TEST_F(SystemVolumeControllerTest, ReleasingAnOpenControllerRestores) {
    {
        LXSystemVolumeController controller(fake);
        controller.beginDuckingIfEnabled(true, kTarget);
        ASSERT_FLOAT_EQ(fake->level("speaker"), kTarget);
    }
    // Destroying an open controller restores 0.8 and removes the snapshot.
    EXPECT_FLOAT_EQ(fake->level("speaker"), 0.8f);
    EXPECT_FALSE(storedSnapshot().isValid());
}

struct RepairCase {
    const char *name;
    std::function<void(FakeOutputVolume &, QVariantMap &snapshot)> setUp;
    float speakerAfter; // of a "speaker" still present
    bool snapshotKept;
    QString logLine;
};

TEST_F(SystemVolumeControllerTest, LaunchRepair) {
    // What a run that died while lowered leaves: the snapshot of a real cycle, and the device
    // still lowered.
    QVariantMap crashed;
    {
        LXSystemVolumeController controller(fake);
        controller.beginDuckingIfEnabled(true, kTarget);
        crashed = storedSnapshot().toMap();
    }
    ASSERT_FALSE(crashed.isEmpty());

    const auto lowered = [](FakeOutputVolume &, QVariantMap &) {};
    const QString prefix = "BrindlecoveVolumeRecovery snapshot=found ";
    // An absent device defers the repair and keeps the snapshot, unless it is more than a day old
    // (86401 s), when it is dropped. A device that reuses number 3 under another name counts as
    // absent and is never written. Keys that are not element numbers, string values and negative
    // numbers are ignored.
    const RepairCase cases[] = {
        {"crash while lowered", lowered, 0.8f, false, prefix + "action=restore restored=1 status=0"},
        {"user changed it since",
         [](FakeOutputVolume &f, QVariantMap &) { f.devices["speaker"].elements[0].level = 0.5f; }, 0.5f,
         false, prefix + "action=preserve_user_volume restored=0 status=0"},
        {"device absent", [](FakeOutputVolume &f, QVariantMap &) { f.devices.remove("speaker"); }, 0, true,
         prefix + "action=defer_device_unavailable status=0"},
        {"device absent for over a day",
         [](FakeOutputVolume &f, QVariantMap &s) {
             f.devices.remove("speaker");
             s["createdAt"] = nowSeconds() - 86401;
         },
         0, false, prefix + "action=defer_device_unavailable status=0"},
        {"another device took its number",
         [](FakeOutputVolume &f, QVariantMap &) {
             f.devices.remove("speaker");
             f.addDevice("headphones", 3, kTarget);
             f.defaultDevice = "headphones";
         },
         0, true, prefix + "action=defer_device_unavailable status=0"},
        {"write refused",
         [](FakeOutputVolume &f, QVariantMap &) { f.devices["speaker"].elements[0].writeStatus = 7; },
         kTarget, true, prefix + "action=restore restored=0 status=7"},
        {"entries that are not levels are ignored",
         [](FakeOutputVolume &, QVariantMap &s) {
             s["originalVolumes"] = QVariantMap{{"0", 0.8}, {"master", 0.3}, {"1", "0.5"}};
             s["duckedVolumes"] = QVariantMap{{"0", 0.15}, {"-1", 0.9}};
         },
         0.8f, false, prefix + "action=restore restored=1 status=0"},
    };
    for (const RepairCase &c : cases) {
        auto devices = std::make_shared<FakeOutputVolume>();
        // The device starts at the target, as a run that died while lowered would leave it.
        devices->addDevice("speaker", 3, kTarget);
        devices->defaultDevice = "speaker";
        QVariantMap snapshot = crashed;
        c.setUp(*devices, snapshot);
        platform::Defaults::standard().set(LXSystemVolumeRecoverySnapshotDefaultsKey, snapshot);
        QStringList lines;
        // Log lines are collected for this one call, and the observer is reset right after so that
        // later cases capture nothing stale.
        platform::setLogObserver([&](const QString &line) { lines << line; });

        LXSystemVolumeController::recoverInterruptedDuckingIfNeeded(*devices);
        platform::setLogObserver({});
        // Repair must log exactly one line.
        EXPECT_EQ(lines.join("\n").toStdString(), c.logLine.toStdString()) << c.name;
        if (devices->devices.contains("speaker")) {
            EXPECT_FLOAT_EQ(devices->level("speaker"), c.speakerAfter) << c.name;
        }
        if (devices->devices.contains("headphones")) {
            EXPECT_TRUE(devices->writes.isEmpty()) << c.name << ": another device was written";
        }
        EXPECT_EQ(storedSnapshot().isValid(), c.snapshotKept) << c.name;
        platform::Defaults::standard().remove(LXSystemVolumeRecoverySnapshotDefaultsKey);
    }
}

TEST_F(SystemVolumeControllerTest, LaunchRepairWithoutASnapshotDoesNothing) {
    // With no map stored, whether empty, a string or a number, repair logs nothing, calls no
    // device and leaves the stored value as it was.
    for (const QVariant &stored :
         {QVariant(), QVariant("recordingSystemVolumeRecoverySnapshot"), QVariant(42)}) {
        platform::Defaults::standard().set(LXSystemVolumeRecoverySnapshotDefaultsKey, stored);
        QStringList lines;
        platform::setLogObserver([&](const QString &line) { lines << line; });
        LXSystemVolumeController::recoverInterruptedDuckingIfNeeded(*fake);
        platform::setLogObserver({});
        EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
        EXPECT_EQ(fake->calls, 0);
        EXPECT_EQ(storedSnapshot(), stored);
    }
}

} // namespace
