#pragma once

#include "platform/OutputVolume.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// Element number (0 the overall level, 1 and 2 the first two channels) to level.
using LXSystemVolumeMap = QMap<quint32, double>;

inline const QString LXSystemVolumeDuckingEnabledDefaultsKey =
    QStringLiteral("recordingSystemVolumeDuckingEnabled");
inline const QString LXSystemVolumeRecoverySnapshotDefaultsKey =
    QStringLiteral("recordingSystemVolumeRecoverySnapshot.v1");

// Lowers the default output device's volume for one recording and puts it back afterwards,
// unless the user moved it meanwhile. The volume before lowering is kept in a snapshot in
// the standard defaults from just before the lowering until the restore, so that the next
// launch can repair a run that died in between. Main thread only; nothing is raised to the
// caller, everything is reported through `diagnostics()`.
class LXSystemVolumeController {
public:
    // On the PulseAudio server's sinks.
    LXSystemVolumeController();
    explicit LXSystemVolumeController(std::shared_ptr<platform::OutputVolumeControls> controls);
    // Restores an open cycle first.
    ~LXSystemVolumeController();
    LXSystemVolumeController(const LXSystemVolumeController &) = delete;
    LXSystemVolumeController &operator=(const LXSystemVolumeController &) = delete;

    // The device that was lowered (id 0 and no name when idle) and the levels read before
    // and after lowering (absent when idle).
    quint32 deviceID() const { return device_.id; }
    QString deviceName() const { return device_.name; }
    const std::optional<LXSystemVolumeMap> &originalVolumes() const { return originalVolumes_; }
    const std::optional<LXSystemVolumeMap> &duckedVolumes() const { return duckedVolumes_; }
    QVariantMap diagnostics() const { return diagnostics_; }
    bool active() const { return active_; }
    bool changed() const { return changed_; }

    platform::OutputDevice defaultOutputDevice(qint32 &status);
    // The overall level alone when it can be set, else whichever channels can be read;
    // `status` is that of the last failed read (0 when none failed).
    LXSystemVolumeMap readVolumesForDevice(const QString &device, qint32 &status);
    // Every element of `volumes` is set to `fixedValue` when given, else to its own value;
    // goes on after a failure and reports the status of the last one.
    bool setVolumes(const LXSystemVolumeMap &volumes, const QString &device, std::optional<float> fixedValue,
                    qint32 &status);

    // Opens a cycle (unless one is open): with the switch on, lowers the default output
    // device to `target` (clamped to 0...1) when it is louder.
    void beginDuckingIfEnabled(bool enabled, float target);
    // Closes an open cycle.
    void restoreIfNeeded();

    // Launch-time repair of a cycle that a previous run left open.
    static void recoverInterruptedDuckingIfNeeded();
    static void recoverInterruptedDuckingIfNeeded(platform::OutputVolumeControls &controls);

private:
    void clearState();

    std::shared_ptr<platform::OutputVolumeControls> controls_;
    platform::OutputDevice device_;
    std::optional<LXSystemVolumeMap> originalVolumes_;
    std::optional<LXSystemVolumeMap> duckedVolumes_;
    QVariantMap diagnostics_;
    bool active_ = false;
    bool changed_ = false;
};
