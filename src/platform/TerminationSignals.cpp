/*
 * Routes SIGTERM, SIGINT and SIGHUP through a non-blocking pipe: the signal handler writes the
 * signal number as one byte, and a QSocketNotifier on the read end calls drain() on the object's
 * thread, which emits terminationRequested once per byte. The constructor makes the pipe,
 * publishes its write end in a process-wide atomic and then installs the handlers, keeping the
 * previous ones. The destructor puts those back before it clears the atomic and closes the pipe.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<int> writeEnd{-1};

void forwardSignal(int signalNumber) {
    // The handler saves and restores errno, because the write may change it under the code the
    // signal interrupted.
    const int savedErrno = errno;
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a request; losing this byte changes nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void install(int signalNumber, struct sigaction *previous) {
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, previous);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    writeEnd.store(pipe_[1]);
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    install(SIGTERM, &previousTerminate_);
    install(SIGINT, &previousInterrupt_);
    // Started with the hang-up ignored (nohup), the program is meant to outlive its terminal.
    install(SIGHUP, &previousHangUp_);
    if (previousHangUp_.sa_handler == SIG_IGN)
        ::sigaction(SIGHUP, &previousHangUp_, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (pipe_[1] < 0)
        return;
    ::sigaction(SIGTERM, &previousTerminate_, nullptr);
    ::sigaction(SIGINT, &previousInterrupt_, nullptr);
    ::sigaction(SIGHUP, &previousHangUp_, nullptr);
    writeEnd.store(-1);
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void TerminationSignals::drain() {
    unsigned char bytes[16];
    ssize_t count;
    // The read end is non-blocking, so the loop stops at -1 once the pipe is empty instead of
    // blocking the event loop.
    while ((count = ::read(pipe_[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit terminationRequested(bytes[i]);
    }
}

} // namespace platform
