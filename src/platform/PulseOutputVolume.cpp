/*
 * Output volume controls on PulseAudio sinks, over one long-lived connection, with each request
 * bounded by a fresh deadline of the configured timeout. Devices are sink names. Element 0 stands
 * for the sink as a whole, whose level is its loudest channel; elements 1 up to the channel count
 * stand for its channels. Every query and change first reads the sink by name through sink(),
 * which also turns a missing sink into a status. Levels are floats where 1.0 is PulseAudio's
 * normal volume, and statuses are PulseAudio error numbers, with 0 meaning success.
 */
#include "platform/OutputVolume.h"

#include "platform/PulseConnection.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <algorithm>
#include <cmath>

namespace platform {

// These tie the public status codes to PulseAudio's error numbers, so errors pass through
// unchanged.
static_assert(outputVolumeNoSuchDevice == PA_ERR_NOENTITY);
static_assert(outputVolumeUnsupported == PA_ERR_NOTSUPPORTED);
static_assert(outputVolumeNoServerAnswer == PA_ERR_TIMEOUT);

namespace {

struct Sink {
    quint32 index = 0;
    pa_cvolume volume{};
};

struct SinkAnswer {
    bool finished = false;
    std::optional<Sink> sink;
};

void onSinkInfo(pa_context *, const pa_sink_info *info, int endOfList, void *userdata) {
    auto *answer = static_cast<SinkAnswer *>(userdata);
    // The callback runs once per matching sink and then once more with endOfList set, also on
    // failure. Only that last call ends the wait, and a failed lookup leaves sink empty.
    if (endOfList != 0) {
        answer->finished = true;
        return;
    }
    if (info)
        answer->sink = Sink{info->index, info->volume};
}

struct ServerAnswer {
    bool finished = false;
    QString defaultSink;
};

void onServerInfo(pa_context *, const pa_server_info *info, void *userdata) {
    auto *answer = static_cast<ServerAnswer *>(userdata);
    // Unlike the sink query, the server info callback runs only once, so it ends the wait itself.
    answer->finished = true;
    if (info && info->default_sink_name)
        answer->defaultSink = QString::fromUtf8(info->default_sink_name);
}

struct SuccessAnswer {
    bool finished = false;
    bool success = false;
};

void onSuccess(pa_context *, int success, void *userdata) {
    auto *answer = static_cast<SuccessAnswer *>(userdata);
    answer->finished = true;
    answer->success = success != 0;
}

float levelOf(pa_volume_t volume) {
    // PA_VOLUME_NORM maps to 1.0; levels above it are amplification.
    return float(double(volume) / PA_VOLUME_NORM);
}

pa_volume_t volumeOf(float level) {
    // A level of 0.5 gives half of PA_VOLUME_NORM; negative levels clamp to muted and very large
    // ones to PA_VOLUME_MAX.
    const double volume = std::round(double(level) * PA_VOLUME_NORM);
    return pa_volume_t(std::clamp(volume, double(PA_VOLUME_MUTED), double(PA_VOLUME_MAX)));
}

class PulseOutputVolumeControls final : public OutputVolumeControls {
public:
    explicit PulseOutputVolumeControls(std::chrono::milliseconds timeout) : timeout_(timeout) {}

    OutputDevice defaultOutputDevice(qint32 &status) override {
        status = 0;
        const QDeadlineTimer deadline = newDeadline();
        int error = 0;
        pa_context *context = connection_.context(deadline, error);
        ServerAnswer answer;
        if (!context || !connection_.await(
                            pa_context_get_server_info(context, onServerInfo, &answer),
                            [&] { return answer.finished; }, deadline, error)) {
            status = error;
            return {};
        }
        // A missing default sink is not an error: the device comes back empty with status 0.
        if (answer.defaultSink.isEmpty())
            return {};
        // A second request, with its own deadline, turns the name into the sink's index.
        const std::optional<Sink> found = sink(answer.defaultSink, status);
        if (!found)
            return {};
        return {found->index, answer.defaultSink};
    }

    bool hasVolume(const QString &device, int element) override {
        qint32 status = 0;
        const std::optional<Sink> found = sink(device, status);
        // The lookup's status is discarded, so any failure simply answers false.
        return found && element >= 0 && element <= int(found->volume.channels);
    }

    std::optional<float> volume(const QString &device, int element, qint32 &status) override {
        const std::optional<Sink> found = sink(device, status);
        if (!found)
            return std::nullopt;
        // The sink as a whole reports its loudest channel.
        if (element == 0)
            return levelOf(pa_cvolume_max(&found->volume));
        if (element < 0 || element > int(found->volume.channels)) {
            status = PA_ERR_NOENTITY;
            return std::nullopt;
        }
        // Channels are numbered from 1, so element 1 reads values[0].
        return levelOf(found->volume.values[element - 1]);
    }

    qint32 isVolumeSettable(const QString &device, int element, bool &settable) override {
        // A sink without a volume control of its own gets PulseAudio's software volume, so
        // every level of an existing sink can be set.
        qint32 status = 0;
        const std::optional<Sink> found = sink(device, status);
        settable = found && element >= 0 && element <= int(found->volume.channels);
        return status;
    }

    qint32 setVolume(const QString &device, int element, float level) override {
        qint32 status = 0;
        const std::optional<Sink> found = sink(device, status);
        if (!found)
            return status;
        pa_cvolume volume = found->volume;
        const pa_volume_t value = volumeOf(level);
        if (element == 0) {
            // Scaling keeps the balance between channels: channels at normal and half, set to 0.5,
            // become half and a quarter. An all-muted sink cannot be scaled up, so each of its
            // channels is set to the level instead.
            if (pa_cvolume_max(&volume) == PA_VOLUME_MUTED)
                pa_cvolume_set(&volume, volume.channels, value);
            else
                pa_cvolume_scale(&volume, value);
        } else if (element > 0 && element <= int(volume.channels)) {
            volume.values[element - 1] = value;
        } else {
            // No request is sent for an element the sink does not have.
            return PA_ERR_NOENTITY;
        }
        // The change gets a deadline of its own, so together with the lookup a call can take up to
        // about twice the timeout.
        const QDeadlineTimer deadline = newDeadline();
        int error = 0;
        pa_context *context = connection_.context(deadline, error);
        if (!context)
            return error;
        const QByteArray name = device.toUtf8();
        SuccessAnswer answer;
        if (!connection_.await(
                pa_context_set_sink_volume_by_name(context, name.constData(), &volume, onSuccess, &answer),
                [&] { return answer.finished; }, deadline, error))
            return error;
        // A refusal from the server is reported with the context's error number.
        return answer.success ? 0 : pa_context_errno(context);
    }

private:
    QDeadlineTimer newDeadline() const { return QDeadlineTimer(timeout_, Qt::PreciseTimer); }

    std::optional<Sink> sink(const QString &device, qint32 &status) {
        status = 0;
        // An empty name fails at once, without contacting the server.
        if (device.isEmpty()) {
            status = PA_ERR_NOENTITY;
            return std::nullopt;
        }
        const QDeadlineTimer deadline = newDeadline();
        int error = 0;
        pa_context *context = connection_.context(deadline, error);
        const QByteArray name = device.toUtf8();
        SinkAnswer answer;
        if (!context || !connection_.await(
                            pa_context_get_sink_info_by_name(context, name.constData(), onSinkInfo, &answer),
                            [&] { return answer.finished; }, deadline, error)) {
            status = error;
            return std::nullopt;
        }
        if (!answer.sink) {
            status = pa_context_errno(context);
            // A lookup that ended with no sink and no error number still reports the device as
            // missing.
            if (status == 0)
                status = PA_ERR_NOENTITY;
        }
        return answer.sink;
    }

    std::chrono::milliseconds timeout_;
    PulseConnection connection_;
};

} // namespace

std::unique_ptr<OutputVolumeControls> makePulseOutputVolumeControls(std::chrono::milliseconds timeout) {
    return std::make_unique<PulseOutputVolumeControls>(timeout);
}

} // namespace platform
