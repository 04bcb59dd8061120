/*
 * Asks the PulseAudio server once for its default source, on a connection made for this call. One
 * deadline covers both the connect and the answer, so the whole call stays within the timeout.
 */
#include "platform/PulseDefaultSource.h"

#include "platform/PulseConnection.h"

#include <pulse/introspect.h>

namespace platform {

namespace {

struct Answer {
    bool received = false;
    std::optional<QString> name;
};

void onServerInfo(pa_context *, const pa_server_info *info, void *userdata) {
    auto *answer = static_cast<Answer *>(userdata);
    answer->received = true;
    // An empty or absent name leaves name unset, so the caller gets nullopt just as when no server
    // answers.
    if (info && info->default_source_name && *info->default_source_name)
        answer->name = QString::fromUtf8(info->default_source_name);
}

} // namespace

std::optional<QString> pulseDefaultSourceName(std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout, Qt::PreciseTimer);
    PulseConnection connection;
    int error = 0;
    pa_context *context = connection.context(deadline, error);
    if (!context)
        return std::nullopt;
    Answer answer;
    if (!connection.await(
            pa_context_get_server_info(context, onServerInfo, &answer), [&] { return answer.received; },
            deadline, error))
        return std::nullopt;
    return answer.name;
}

} // namespace platform
