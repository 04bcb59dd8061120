#include "platform/DisplayLoss.h"

#include "platform/Log.h"
#include "platform/ProcessExit.h"
#include "platform/Queues.h"
#include "platform/Runtime.h"

#include <QString>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace platform {

namespace {

// Qt 6's xcb platform, from its event processing and from its Xlib I/O error handler.
const QString kQtLossWarning = QStringLiteral("The X11 connection broke");
// Work still queued gets this long to finish once the termination has run; the event loop
// cannot run any more, so a task that waits for the main thread would wait for ever.
constexpr int kQueueGraceMs = 2000;
// A thread that noticed the loss waits this long for the main thread to end the process.
constexpr auto kMainThreadGrace = std::chrono::seconds(10);

std::function<void()> terminateProgram;
QtMessageHandler previousMessageHandler = nullptr;
XIOErrorHandler previousIOErrorHandler = nullptr;
std::atomic<bool> ending = false;

[[noreturn]] void endOnMainThread() {
    if (!ending.exchange(true)) {
        log(QStringLiteral("Brindlecove lost its X display; ending"));
        terminateProgram();
        Runtime::current().waitForQueues(kQueueGraceMs);
    }
    // A second notice while the termination runs (another connection failing inside it) ends
    // what is left of it.
    exitSkippingLibraryTeardown(1);
}

[[noreturn]] void displayLost() {
    if (MainQueue::isCurrent())
        endOnMainThread();
    MainQueue::async([] { endOnMainThread(); });
    // Returning would let the caller exit at once; the main thread ends the process.
    std::this_thread::sleep_for(kMainThreadGrace);
    exitSkippingLibraryTeardown(1);
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type == QtWarningMsg && message.startsWith(kQtLossWarning))
        displayLost();
}

int ioErrorHandler(Display *) {
    displayLost();
}

} // namespace

DisplayLoss::DisplayLoss(std::function<void()> terminate) {
    terminateProgram = std::move(terminate);
    previousMessageHandler = qInstallMessageHandler(messageHandler);
    previousIOErrorHandler = XSetIOErrorHandler(ioErrorHandler);
}

DisplayLoss::~DisplayLoss() {
    XSetIOErrorHandler(previousIOErrorHandler);
    qInstallMessageHandler(previousMessageHandler);
    terminateProgram = nullptr;
}

} // namespace platform
