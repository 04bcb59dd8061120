#pragma once

// An in-memory sound server for the output volume calls: named devices with numbered volume
// elements, scriptable failures, and a count and log of what was asked of it.

#include "platform/OutputVolume.h"

#include <QMap>
#include <QString>

#include <cmath>
#include <functional>

namespace doubles {

class FakeOutputVolume final : public platform::OutputVolumeControls {
public:
    struct Element {
        float level = 0;
        bool settable = true;
        qint32 readStatus = 0;  // a read fails with this status when not 0
        qint32 writeStatus = 0; // a write fails with this status when not 0
    };
    struct Device {
        quint32 id = 0;
        QMap<int, Element> elements;
        bool ignoresWrites = false; // accepts a write but keeps its level
        float step = 0;             // levels written are rounded to multiples of this
    };
    struct Write {
        QString device;
        int element = 0;
        float level = 0;
    };

    // A device with a settable overall level.
    void addDevice(const QString &name, quint32 id, float level) {
        devices[name] = Device{id, {{0, {level}}}, false};
    }
    float level(const QString &device, int element = 0) const {
        return devices.value(device).elements.value(element).level;
    }

    platform::OutputDevice defaultOutputDevice(qint32 &status) override {
        ++calls;
        status = defaultDeviceStatus;
        if (status != 0 || !devices.contains(defaultDevice))
            return {};
        return {devices[defaultDevice].id, defaultDevice};
    }
    bool hasVolume(const QString &device, int element) override {
        ++calls;
        return devices.contains(device) && devices[device].elements.contains(element);
    }
    std::optional<float> volume(const QString &device, int element, qint32 &status) override {
        ++calls;
        status = platform::outputVolumeNoSuchDevice;
        if (!devices.contains(device) || !devices[device].elements.contains(element))
            return std::nullopt;
        const Element &found = devices[device].elements[element];
        status = found.readStatus;
        if (status != 0)
            return std::nullopt;
        return found.level;
    }
    qint32 isVolumeSettable(const QString &device, int element, bool &settable) override {
        ++calls;
        settable = false;
        if (!devices.contains(device) || !devices[device].elements.contains(element))
            return platform::outputVolumeNoSuchDevice;
        settable = devices[device].elements[element].settable;
        return 0;
    }
    qint32 setVolume(const QString &device, int element, float level) override {
        ++calls;
        if (beforeWrite)
            beforeWrite();
        if (!devices.contains(device) || !devices[device].elements.contains(element))
            return platform::outputVolumeNoSuchDevice;
        Element &found = devices[device].elements[element];
        if (found.writeStatus != 0)
            return found.writeStatus;
        writes.push_back({device, element, level});
        const Device &owner = devices[device];
        if (!owner.ignoresWrites)
            found.level = owner.step > 0 ? std::round(level / owner.step) * owner.step : level;
        return 0;
    }

    QMap<QString, Device> devices;
    QString defaultDevice;
    qint32 defaultDeviceStatus = 0;
    std::function<void()> beforeWrite;
    QList<Write> writes;
    int calls = 0;
};

} // namespace doubles
