#include "platform/PulseDefaultSource.h"

#include <QElapsedTimer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <memory>

namespace platform {

namespace {

struct MainloopDeleter {
    void operator()(pa_mainloop *loop) const { pa_mainloop_free(loop); }
};
struct ContextDeleter {
    void operator()(pa_context *context) const {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
struct OperationDeleter {
    void operator()(pa_operation *operation) const {
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
};

struct Answer {
    bool received = false;
    std::optional<QString> name;
};

void onServerInfo(pa_context *, const pa_server_info *info, void *userdata) {
    auto *answer = static_cast<Answer *>(userdata);
    answer->received = true;
    if (info && info->default_source_name && *info->default_source_name)
        answer->name = QString::fromUtf8(info->default_source_name);
}

// One poll of the loop, never past the deadline; false once the deadline has passed or
// the loop broke.
bool iterateUntil(pa_mainloop *loop, const QElapsedTimer &clock, std::chrono::milliseconds timeout) {
    const qint64 remainingMs = timeout.count() - clock.elapsed();
    if (remainingMs <= 0)
        return false;
    return pa_mainloop_prepare(loop, int(remainingMs * 1000)) >= 0 && pa_mainloop_poll(loop) >= 0 &&
           pa_mainloop_dispatch(loop) >= 0;
}

} // namespace

std::optional<QString> pulseDefaultSourceName(std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<pa_mainloop, MainloopDeleter> loop(pa_mainloop_new());
    if (!loop)
        return std::nullopt;
    pa_context *rawContext = pa_context_new(pa_mainloop_get_api(loop.get()), "Brindlecove");
    if (!rawContext)
        return std::nullopt;
    // Declared after the loop so that it is disconnected before the loop is freed.
    const std::unique_ptr<pa_context, ContextDeleter> context(rawContext);
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return std::nullopt;

    while (true) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state) || !iterateUntil(loop.get(), clock, timeout))
            return std::nullopt;
    }

    Answer answer;
    const std::unique_ptr<pa_operation, OperationDeleter> operation(
        pa_context_get_server_info(context.get(), onServerInfo, &answer));
    if (!operation)
        return std::nullopt;
    while (!answer.received) {
        if (pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING ||
            !iterateUntil(loop.get(), clock, timeout))
            return std::nullopt;
    }
    return answer.name;
}

} // namespace platform
