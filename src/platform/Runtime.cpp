#include "platform/Runtime.h"

#include "platform/Memory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

std::atomic<Runtime *> currentRuntime = nullptr;

// How long the end of a runtime waits for a queue before it serves the main thread again.
constexpr int kDrainSliceMs = 10;

} // namespace

Runtime::Runtime() {
    if (!QCoreApplication::instance())
        qFatal("platform::Runtime: create the application object first");
    previous_ = currentRuntime.exchange(this);
    // Before the program's first large buffer, so none of them settles in the heap.
    keepLargeBuffersOutOfTheHeap();
}

Runtime::~Runtime() {
    if (!QCoreApplication::instance())
        qFatal("platform::Runtime: destroy the runtime before the application object");
    drainQueues();
    // One at a time, so that an object may still use the ones made before it as it ends.
    for (;;) {
        std::shared_ptr<void> last;
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            if (entries_.empty())
                break;
            last = std::move(entries_.back().object);
            entries_.pop_back();
        }
    }
    currentRuntime = previous_;
}

Runtime &Runtime::current() {
    Runtime *runtime = currentRuntime;
    if (!runtime)
        qFatal("platform::Runtime: no runtime exists; the program creates one after its application "
               "object and keeps it until just before that object ends");
    return *runtime;
}

WorkQueue &Runtime::queue(const QString &label, WorkQueue::Kind kind) {
    return *static_cast<WorkQueue *>(
        obtain(typeid(WorkQueue), label, [&] { return std::make_shared<WorkQueue>(label, kind); }));
}

void *Runtime::obtain(std::type_index type, const QString &label,
                      const std::function<std::shared_ptr<void>()> &make) {
    std::lock_guard lock(mutex_);
    for (const Entry &entry : entries_)
        if (entry.type == type && entry.label == label)
            return entry.object.get();
    if (closing_)
        qFatal("platform::Runtime: an object was asked for while the runtime was being destroyed");
    entries_.push_back({type, label, make()});
    return entries_.back().object.get();
}

std::vector<WorkQueue *> Runtime::queues() {
    std::lock_guard lock(mutex_);
    std::vector<WorkQueue *> found;
    for (const Entry &entry : entries_)
        if (entry.type == typeid(WorkQueue))
            found.push_back(static_cast<WorkQueue *>(entry.object.get()));
    return found;
}

bool Runtime::waitForQueues(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    for (WorkQueue *queue : queues()) {
        if (!queue->waitUntilIdle(int(std::max<qint64>(0, deadline.remainingTime()))))
            return false;
    }
    return true;
}

// Until a whole pass finds every queue idle: a task may queue more work on another queue.
void Runtime::drainQueues() {
    for (bool settled = false; !settled;) {
        settled = true;
        for (WorkQueue *queue : queues()) {
            while (!queue->waitUntilIdle(kDrainSliceMs)) {
                settled = false;
                // Their tasks may be waiting for the main thread (the clipboard, accessibility).
                QCoreApplication::processEvents();
            }
        }
    }
}

} // namespace platform
