#pragma once

#include <QVariantMap>

// Facts about the default microphone for the capture diagnostics: "inputDeviceName",
// "inputDeviceUID" and "deviceInputChannelCount", each only when it could be read; empty
// when there is no default input device.
QVariantMap LXDefaultInputDeviceDiagnostics();
