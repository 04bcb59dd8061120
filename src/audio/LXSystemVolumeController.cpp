/*
 * Lowers the system output volume while recording and puts it back afterwards, using
 * platform::OutputVolumeControls. beginDuckingIfEnabled reads the default device, stores a
 * snapshot in the standard defaults, sets every readable element to the target and reads the
 * levels back. restoreIfNeeded compares the device with those read-back levels: if the user moved
 * the volume it leaves it alone, otherwise it writes the originals and verifies them. Each cycle's
 * outcome accumulates in diagnostics_ under the report keys. recoverInterruptedDuckingIfNeeded
 * applies the same user-change rule at launch to a snapshot left behind by a run that never
 * restored.
 */
#include "audio/LXSystemVolumeController.h"

#include "platform/Defaults.h"
#include "platform/Log.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// These keys name the per-cycle report entries exposed through diagnostics().
const QString kEnabledKey = QStringLiteral("systemVolumeDuckingEnabled");
const QString kTargetKey = QStringLiteral("systemVolumeTarget");
const QString kChangedKey = QStringLiteral("systemVolumeChanged");
const QString kRestoreAttemptedKey = QStringLiteral("systemVolumeRestoreAttempted");
const QString kRestoredKey = QStringLiteral("systemVolumeRestored");
const QString kErrorKey = QStringLiteral("systemVolumeError");
const QString kBeforeKey = QStringLiteral("systemVolumeBeforeRecording");
const QString kAfterKey = QStringLiteral("systemVolumeAfterRestore");

// These keys name the fields of the persisted recovery snapshot.
const QString kSnapshotDeviceIDKey = QStringLiteral("deviceID");
// The id alone could name another device after the sound server restarted.
const QString kSnapshotDeviceNameKey = QStringLiteral("deviceName");
const QString kSnapshotOriginalKey = QStringLiteral("originalVolumes");
const QString kSnapshotDuckedKey = QStringLiteral("duckedVolumes");
const QString kSnapshotCreatedAtKey = QStringLiteral("createdAt");

// After lowering, an element that differs from its original by more than this counts as having
// moved.
constexpr double kChangeTolerance = 0.005;
// During restore and recovery, a difference from the lowered level larger than this means the user
// changed the volume.
constexpr double kUserChangeTolerance = 0.02;
// After restore, every original element must read back within this of its saved value to count as
// verified.
constexpr double kRestoreTolerance = 0.01;
// This age only matters while the snapshot's device cannot be read; older snapshots are then
// dropped instead of deferred.
constexpr double kSnapshotMaximumAgeSeconds = 86400;

// Tries element 0 (overall) and then channels 1 and 2. If element 0 can be read and set, it is
// returned alone; otherwise it is dropped and whichever channels could be read are kept. status
// ends as the last failed read.
LXSystemVolumeMap readLevels(platform::OutputVolumeControls &controls, const QString &device,
                             qint32 &status) {
    status = 0;
    LXSystemVolumeMap volumes;
    for (const quint32 element : {0u, 1u, 2u}) {
        if (!controls.hasVolume(device, int(element)))
            continue;
        qint32 readStatus = 0;
        const std::optional<float> level = controls.volume(device, int(element), readStatus);
        if (level)
            volumes.insert(element, *level);
        else
            status = readStatus;
        // If the settable query fails or reports false, the overall element is removed, so only
        // channels are written later.
        if (element == 0 && level) {
            bool settable = false;
            if (controls.isVolumeSettable(device, 0, settable) == 0 && settable)
                return {{0, *level}};
            volumes.remove(0);
        }
    }
    return volumes;
}

// It does not stop at the first failure, so as many elements as possible change. An element that
// cannot be set gets outputVolumeUnsupported unless the query itself failed.
bool writeLevels(platform::OutputVolumeControls &controls, const LXSystemVolumeMap &volumes,
                 const QString &device, std::optional<float> fixedValue, qint32 &status) {
    status = 0;
    bool succeeded = true;
    for (auto it = volumes.cbegin(); it != volumes.cend(); ++it) {
        bool settable = false;
        const qint32 queryStatus = controls.isVolumeSettable(device, int(it.key()), settable);
        if (queryStatus != 0 || !settable) {
            succeeded = false;
            status = queryStatus != 0 ? queryStatus : platform::outputVolumeUnsupported;
            continue;
        }
        const qint32 writeStatus =
            controls.setVolume(device, int(it.key()), fixedValue ? *fixedValue : float(it.value()));
        if (writeStatus != 0) {
            succeeded = false;
            status = writeStatus;
        }
    }
    return succeeded;
}

// An empty map gives 0.
double largest(const LXSystemVolumeMap &volumes) {
    double result = 0;
    for (const double level : volumes)
        result = std::max(result, level);
    return result;
}

// Whether the device still shows the lowered levels: every lowered element is there and
// within `tolerance`.
bool stillLowered(const LXSystemVolumeMap &current, const LXSystemVolumeMap &lowered, double tolerance) {
    // Empty maps never count as still lowered. In recovery, that means an unreadable lowered
    // record is treated as a user change and the snapshot is dropped.
    if (current.isEmpty() || lowered.isEmpty())
        return false;
    for (auto it = lowered.cbegin(); it != lowered.cend(); ++it) {
        const auto found = current.constFind(it.key());
        if (found == current.cend() || std::abs(*found - it.value()) > tolerance)
            return false;
    }
    return true;
}

// Element numbers become decimal string keys because QVariantMap keys are strings;
// volumesFromPersisted reverses this.
QVariantMap persistable(const LXSystemVolumeMap &volumes) {
    QVariantMap result;
    for (auto it = volumes.cbegin(); it != volumes.cend(); ++it)
        result.insert(QString::number(it.key()), it.value());
    return result;
}

// Only numeric variant types are accepted. A string holding a number gives nullopt.
std::optional<double> numberValue(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

// Entries whose keys are not integers in the quint32 range, or whose values are not numeric, are
// skipped rather than failing the whole map.
LXSystemVolumeMap volumesFromPersisted(const QVariant &value) {
    LXSystemVolumeMap result;
    if (value.typeId() != QMetaType::QVariantMap)
        return result;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        bool isInteger = false;
        const qint64 element = it.key().toLongLong(&isInteger);
        const std::optional<double> level = numberValue(it.value());
        if (isInteger && element >= 0 && element <= std::numeric_limits<quint32>::max() && level)
            result.insert(quint32(element), *level);
    }
    return result;
}

double nowSeconds() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// It overwrites any previous snapshot under the same defaults key. The device name is stored as
// well as the id.
void writeSnapshot(const platform::OutputDevice &device, const LXSystemVolumeMap &original,
                   const LXSystemVolumeMap &lowered) {
    platform::Defaults::standard().set(LXSystemVolumeRecoverySnapshotDefaultsKey,
                                       QVariantMap{{kSnapshotDeviceIDKey, qint64(device.id)},
                                                   {kSnapshotDeviceNameKey, device.name},
                                                   {kSnapshotOriginalKey, persistable(original)},
                                                   {kSnapshotDuckedKey, persistable(lowered)},
                                                   {kSnapshotCreatedAtKey, nowSeconds()}});
}

void removeSnapshot() {
    platform::Defaults::standard().remove(LXSystemVolumeRecoverySnapshotDefaultsKey);
}

} // namespace

LXSystemVolumeController::LXSystemVolumeController()
    : LXSystemVolumeController(platform::makePulseOutputVolumeControls()) {}

LXSystemVolumeController::LXSystemVolumeController(std::shared_ptr<platform::OutputVolumeControls> controls)
    : controls_(std::move(controls)) {}

// Ending the controller closes an open cycle, so the volume is restored or the snapshot is kept.
LXSystemVolumeController::~LXSystemVolumeController() {
    restoreIfNeeded();
}

platform::OutputDevice LXSystemVolumeController::defaultOutputDevice(qint32 &status) {
    return controls_->defaultOutputDevice(status);
}

LXSystemVolumeMap LXSystemVolumeController::readVolumesForDevice(const QString &device, qint32 &status) {
    return readLevels(*controls_, device, status);
}

bool LXSystemVolumeController::setVolumes(const LXSystemVolumeMap &volumes, const QString &device,
                                          std::optional<float> fixedValue, qint32 &status) {
    return writeLevels(*controls_, volumes, device, fixedValue, status);
}

void LXSystemVolumeController::beginDuckingIfEnabled(bool enabled, float target) {
    // A second begin while a cycle is open is ignored, including its report.
    if (active_)
        return;
    // NaN and negatives become 0, and values above 1 become 1.
    if (!(target > 0))
        target = 0;
    else if (target > 1)
        target = 1;
    // The report is reset on every accepted call, including when ducking is disabled.
    QVariantMap report{{kEnabledKey, enabled},        {kTargetKey, double(target)}, {kChangedKey, false},
                       {kRestoreAttemptedKey, false}, {kRestoredKey, false},        {kErrorKey, QString()}};
    diagnostics_ = report;
    if (!enabled)
        return;

    qint32 status = 0;
    // Sink numbers start at 0, so "no device" is an empty name here.
    const platform::OutputDevice device = defaultOutputDevice(status);
    if (status != 0 || device.name.isEmpty()) {
        report.insert(kErrorKey, QStringLiteral("read_default_output:%1").arg(status));
        diagnostics_ = report;
        return;
    }
    const LXSystemVolumeMap original = readVolumesForDevice(device.name, status);
    if (original.isEmpty()) {
        report.insert(kErrorKey, QStringLiteral("read_volume:%1").arg(status));
        diagnostics_ = report;
        return;
    }
    const double before = largest(original);
    report.insert(kBeforeKey, before);
    // The cycle is opened even when nothing will be lowered, so restoreIfNeeded still runs its
    // check and closes the cycle.
    device_ = device;
    originalVolumes_ = original;
    active_ = true;
    // For example, originals {0: 0.8} with target 0.3 are lowered, while originals of 0.2 are left
    // untouched.
    if (!(before > target)) {
        diagnostics_ = report;
        return;
    }

    LXSystemVolumeMap lowered;
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        lowered.insert(it.key(), target);
    // Before the first change, so that a run that dies while lowered leaves the way back.
    writeSnapshot(device, original, lowered);
    qint32 writeStatus = 0;
    // Every original element is written with the same target value.
    const bool written = setVolumes(original, device.name, target, writeStatus);

    const LXSystemVolumeMap readBack = readVolumesForDevice(device.name, status);
    bool moved = false;
    // For example, 0.8 read back as 0.3 differs by 0.5, which is more than 0.005, so the device
    // counts as moved.
    for (auto it = original.cbegin(); it != original.cend(); ++it) {
        const auto found = readBack.constFind(it.key());
        if (found != readBack.cend() && std::abs(*found - it.value()) > kChangeTolerance)
            moved = true;
    }
    changed_ = moved;
    // The read-back levels, not the requested target, are what restore and recovery compare
    // against to detect a user change.
    duckedVolumes_ = readBack;
    report.insert(kChangedKey, moved);
    // The snapshot is rewritten with the actual read-back levels. If nothing moved there is
    // nothing to undo, so it is removed.
    if (moved)
        writeSnapshot(device, original, readBack);
    else
        removeSnapshot();
    if (!written)
        report.insert(kErrorKey, QStringLiteral("set_volume:%1").arg(writeStatus));
    diagnostics_ = report;
}

void LXSystemVolumeController::restoreIfNeeded() {
    if (!active_)
        return;
    QVariantMap report = diagnostics_;
    report.insert(kRestoreAttemptedKey, true);

    qint32 status = 0;
    LXSystemVolumeMap current = readVolumesForDevice(device_.name, status);
    // This runs only when the device was lowered. For example, a ducked level of 0.3 now read as
    // 0.5 differs by 0.2, which is more than 0.02, so the user's level is kept. An empty read
    // falls through to an attempted restore.
    if (changed_ && !current.isEmpty() && !stillLowered(current, *duckedVolumes_, kUserChangeTolerance)) {
        // The user moved the volume while it was lowered: theirs wins.
        report.insert(kAfterKey, largest(current));
        report.insert(kRestoredKey, false);
        report.insert(kErrorKey, QStringLiteral("restore_skipped:user_changed_volume"));
        removeSnapshot();
        diagnostics_ = report;
        clearState();
        return;
    }

    bool written = true;
    if (changed_) {
        qint32 writeStatus = 0;
        // The originals are written back with their own values, one per element.
        written = setVolumes(*originalVolumes_, device_.name, std::nullopt, writeStatus);
    }
    current = readVolumesForDevice(device_.name, status);
    // Every original element must be present and within kRestoreTolerance. An empty read fails
    // verification.
    bool verified = !current.isEmpty();
    for (auto it = originalVolumes_->cbegin(); verified && it != originalVolumes_->cend(); ++it) {
        const auto found = current.constFind(it.key());
        verified = found != current.cend() && std::abs(*found - it.value()) <= kRestoreTolerance;
    }
    report.insert(kRestoredKey, written && verified);
    if (!current.isEmpty())
        report.insert(kAfterKey, largest(current));
    if (!verified)
        report.insert(kErrorKey, QStringLiteral("restore_volume:%1").arg(status));
    diagnostics_ = report;
    // A change that could not be undone now is left for the next launch.
    if (verified || !changed_)
        removeSnapshot();
    // The cycle is closed whatever the outcome, so another begin can open a new one.
    clearState();
}

void LXSystemVolumeController::clearState() {
    active_ = false;
    changed_ = false;
    originalVolumes_.reset();
    duckedVolumes_.reset();
    device_ = {};
}

// This overload uses the PulseAudio-backed controls, created just for this call.
void LXSystemVolumeController::recoverInterruptedDuckingIfNeeded() {
    recoverInterruptedDuckingIfNeeded(*platform::makePulseOutputVolumeControls());
}

// The snapshot is only ever removed or left as it is; no new cycle is opened.
void LXSystemVolumeController::recoverInterruptedDuckingIfNeeded(platform::OutputVolumeControls &controls) {
    const QVariant stored = platform::Defaults::standard().object(LXSystemVolumeRecoverySnapshotDefaultsKey);
    if (stored.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap snapshot = stored.toMap();
    // The snapshot's own device, whether or not it is still the default one.
    const QVariant name = snapshot.value(kSnapshotDeviceNameKey);
    // A missing or non-string name leaves the name empty.
    const QString device = name.typeId() == QMetaType::QString ? name.toString() : QString();
    const LXSystemVolumeMap saved = volumesFromPersisted(snapshot.value(kSnapshotOriginalKey));
    const LXSystemVolumeMap lowered = volumesFromPersisted(snapshot.value(kSnapshotDuckedKey));
    qint32 status = 0;
    const LXSystemVolumeMap current = readLevels(controls, device, status);
    // A missing or non-numeric timestamp counts as 0, which makes the snapshot look very old, so
    // it is dropped if the device cannot be read.
    const double age =
        std::max(0.0, nowSeconds() - numberValue(snapshot.value(kSnapshotCreatedAtKey)).value_or(0));

    // While the device cannot be read, the snapshot is kept for a later launch until it is older
    // than a day.
    if (current.isEmpty()) {
        if (age > kSnapshotMaximumAgeSeconds)
            removeSnapshot();
        platform::log(
            QStringLiteral(
                "BrindlecoveVolumeRecovery snapshot=found action=defer_device_unavailable status=%1")
                .arg(status));
        return;
    }
    const bool holds = stillLowered(current, lowered, kUserChangeTolerance);
    bool written = false;
    qint32 writeStatus = 0;
    if (holds && !saved.isEmpty())
        written = writeLevels(controls, saved, device, std::nullopt, writeStatus);
    // The snapshot is removed when the user changed the volume or the originals were written. A
    // failed write keeps it for the next launch.
    if (!holds || written)
        removeSnapshot();
    platform::log(QStringLiteral("BrindlecoveVolumeRecovery snapshot=found action=%1 restored=%2 status=%3")
                      .arg(holds ? QStringLiteral("restore") : QStringLiteral("preserve_user_volume"))
                      .arg(written ? 1 : 0)
                      .arg(writeStatus));
}
