#include "audio/LXInputDeviceDiagnostics.h"

#include "platform/AudioInput.h"

// Reads the platform's default input device and copies only a non-empty name, a non-empty unique
// ID and a positive channel count.
QVariantMap LXDefaultInputDeviceDiagnostics() {
    const std::optional<platform::AudioInputDevice> device = platform::defaultAudioInputDevice();
    if (!device)
        return {};
    QVariantMap facts;
    if (!device->name.isEmpty())
        facts.insert(QStringLiteral("inputDeviceName"), device->name);
    if (!device->uniqueId.isEmpty())
        facts.insert(QStringLiteral("inputDeviceUID"), device->uniqueId);
    if (device->channelCount > 0)
        facts.insert(QStringLiteral("deviceInputChannelCount"), quint32(device->channelCount));
    return facts;
}
