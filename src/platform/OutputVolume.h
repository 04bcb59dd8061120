#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace platform {

// An output device: the sound server's number for it, which the server hands to another
// device after a restart, and its name, which stays. The calls below go by the name.
struct OutputDevice {
    quint32 id = 0;
    QString name;
};

// Statuses are 0 for success, else a PulseAudio error number.
inline constexpr qint32 outputVolumeNoSuchDevice = 5;   // PA_ERR_NOENTITY
inline constexpr qint32 outputVolumeUnsupported = 19;   // PA_ERR_NOTSUPPORTED
inline constexpr qint32 outputVolumeNoServerAnswer = 8; // PA_ERR_TIMEOUT

// The volume controls of the output devices. Element 0 is a device's overall level (setting
// it keeps the balance between the channels), elements 1 and 2 its first two channels. A
// level is the fraction of the device's nominal full volume, as volume sliders show it;
// PulseAudio allows levels above 1.
class OutputVolumeControls {
public:
    virtual ~OutputVolumeControls() = default;

    // The default output device; id 0 and an empty name when there is none.
    virtual OutputDevice defaultOutputDevice(qint32 &status) = 0;
    virtual bool hasVolume(const QString &device, int element) = 0;
    virtual std::optional<float> volume(const QString &device, int element, qint32 &status) = 0;
    // The status of the question; `settable` receives the answer.
    virtual qint32 isVolumeSettable(const QString &device, int element, bool &settable) = 0;
    virtual qint32 setVolume(const QString &device, int element, float level) = 0;
};

// The PulseAudio server's sinks (PipeWire's PulseAudio server too), through one connection
// that is made at the first call. Each call waits at most `timeout` for the server.
std::unique_ptr<OutputVolumeControls>
makePulseOutputVolumeControls(std::chrono::milliseconds timeout = std::chrono::seconds(1));

} // namespace platform
