/*
 * Drives a libpulse client on a main loop it owns, turned on the calling thread. context() builds
 * or reuses a context and turns the loop until it is ready; await() turns it until the request's
 * callback has set the caller's flag. Both go through iterate, which bounds each poll by the
 * deadline. A failure in connecting, or a timeout in either, drops the context so the next call
 * connects afresh. An operation passed to await must have been made on the context that context()
 * returned.
 */
#include "platform/PulseConnection.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace platform {

namespace {

struct OperationDeleter {
    void operator()(pa_operation *operation) const {
        // Cancelling a running operation keeps its callback from firing later into an answer that
        // lived on the caller's stack.
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
};

} // namespace

// A null loop is tolerated here; context() then reports PA_ERR_INTERNAL.
PulseConnection::PulseConnection() : loop_(pa_mainloop_new()) {}

PulseConnection::~PulseConnection() {
    // The context is released before the loop whose API it uses.
    disconnect();
    if (loop_)
        pa_mainloop_free(loop_);
}

void PulseConnection::disconnect() {
    if (!context_)
        return;
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

// One poll of the loop, never past the deadline; false once the deadline has passed or the
// loop broke.
bool PulseConnection::iterate(const QDeadlineTimer &deadline) {
    // Rounded up: the loop never gives up while any of the deadline's time is left.
    const qint64 remainingUs = (deadline.remainingTimeNSecs() + 999) / 1000;
    // For example, 1500 ns left gives 2 µs; with no time left the wait ends.
    if (remainingUs <= 0)
        return false;
    // prepare takes its timeout in microseconds as an int, hence the clamp; a failure in any of
    // the three steps counts as a broken loop.
    return pa_mainloop_prepare(loop_, int(std::min<qint64>(remainingUs, INT_MAX))) >= 0 &&
           pa_mainloop_poll(loop_) >= 0 && pa_mainloop_dispatch(loop_) >= 0;
}

pa_context *PulseConnection::context(const QDeadlineTimer &deadline, int &error) {
    if (!loop_) {
        error = PA_ERR_INTERNAL;
        return nullptr;
    }
    // A context that is not ready is thrown away and made anew.
    if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY)
        return context_;
    disconnect();
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Brindlecove");
    if (!context_) {
        error = PA_ERR_INTERNAL;
        return nullptr;
    }
    // NOAUTOSPAWN keeps the connect from starting a server when none is running.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        error = pa_context_errno(context_);
        disconnect();
        return nullptr;
    }
    while (true) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY)
            return context_;
        // The connecting and authorizing states count as good and keep the loop turning; failed or
        // terminated ends with the context's error.
        if (!PA_CONTEXT_IS_GOOD(state)) {
            error = pa_context_errno(context_);
            disconnect();
            return nullptr;
        }
        if (!iterate(deadline)) {
            error = PA_ERR_TIMEOUT;
            disconnect();
            return nullptr;
        }
    }
}

bool PulseConnection::await(pa_operation *rawOperation, const std::function<bool()> &finished,
                            const QDeadlineTimer &deadline, int &error) {
    if (!rawOperation) {
        // A null operation means the request itself failed, and the context holds the reason.
        error = context_ ? pa_context_errno(context_) : PA_ERR_INTERNAL;
        return false;
    }
    std::unique_ptr<pa_operation, OperationDeleter> operation(rawOperation);
    while (!finished()) {
        // An operation that finished or was cancelled without the caller's flag being set is a
        // failure.
        if (pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING) {
            error = pa_context_errno(context_);
            return false;
        }
        if (!iterate(deadline)) {
            error = PA_ERR_TIMEOUT;
            // The server may still answer; a fresh connection keeps that late answer away
            // from the next request.
            operation.reset();
            disconnect();
            return false;
        }
    }
    return true;
}

} // namespace platform
