#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {

using Task = std::function<void()>;

// The main thread's queue: tasks run in order on the Qt event loop.
namespace MainQueue {
void async(Task task);
void afterDelay(int milliseconds, Task task);
// Runs the task now when called on the main thread, else queues it there.
void run(Task task);
// Runs the task on the main thread and waits for it; inline when already there. Never call
// it from a thread the main thread may be waiting for.
void sync(const Task &task);
bool isCurrent();
} // namespace MainQueue

// A named queue of background work. A serial queue runs one task at a time in the order
// they were added; a concurrent queue runs them on several threads.
class WorkQueue {
public:
    enum class Kind { Serial, Concurrent };

    WorkQueue(const QString &label, Kind kind);
    // Waits for the tasks already added.
    ~WorkQueue();
    WorkQueue(const WorkQueue &) = delete;
    WorkQueue &operator=(const WorkQueue &) = delete;

    QString label() const;
    Kind kind() const;

    void async(Task task);
    // Runs the task on the queue and waits for it; on a serial queue a call made from one
    // of its own tasks runs inline instead of waiting for itself.
    void sync(const Task &task);
    void afterDelay(int milliseconds, Task task);
    // True while the calling thread runs a task of this queue.
    bool isCurrent() const;
    void waitUntilIdle();
    // Waits at most that long; true when no task runs or waits any more.
    bool waitUntilIdle(int milliseconds);

    // A shared concurrent queue for small background jobs (cleanup, archiving), owned by the
    // current Runtime.
    static WorkQueue &utility();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace platform
