#pragma once

#include <QDeadlineTimer>

#include <functional>

// libpulse's own types, declared here so that this header does not need its include path.
struct pa_context;
struct pa_mainloop;
struct pa_operation;

namespace platform {

// One client connection to the PulseAudio server (PipeWire's PulseAudio server too), driven
// on the calling thread with a deadline for every wait, so that a silent or absent server
// never hangs the caller. Never starts a server. A connection that broke or timed out is
// dropped and made again at the next call. Used only inside the platform layer.
class PulseConnection {
public:
    PulseConnection();
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    // The ready context, connecting first when there is none; null when the server did not
    // become ready before the deadline, with `error` set to a PulseAudio error number.
    pa_context *context(const QDeadlineTimer &deadline, int &error);

    // Runs the loop until `finished()` holds. Takes the operation (null when the request
    // could not be made) and cancels it when it is still running on return, so its
    // callback never runs later. False, with `error` set, when the request failed, the
    // operation ended without `finished()`, the connection broke or the deadline passed.
    bool await(pa_operation *operation, const std::function<bool()> &finished, const QDeadlineTimer &deadline,
               int &error);

private:
    void disconnect();
    bool iterate(const QDeadlineTimer &deadline);

    pa_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
};

} // namespace platform
