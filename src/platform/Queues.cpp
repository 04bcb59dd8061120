#include "platform/Queues.h"

#include "platform/Runtime.h"
#include "platform/Sanitizers.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <future>

#if defined(BRINDLECOVE_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {

namespace MainQueue {

void async(Task task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

void afterDelay(int milliseconds, Task task) {
    async([milliseconds, task = std::move(task)]() mutable {
        QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(task));
    });
}

void run(Task task) {
    if (isCurrent())
        task();
    else
        async(std::move(task));
}

void sync(const Task &task) {
    if (isCurrent() || !QCoreApplication::instance()) {
        task();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), task, Qt::BlockingQueuedConnection);
}

bool isCurrent() {
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace MainQueue

struct WorkQueue::State {
    QString label;
    Kind kind;
    QThreadPool pool;
};

namespace {

thread_local const WorkQueue::State *currentQueue = nullptr;

// The pool hands a task to its thread under a lock of Qt's that ThreadSanitizer cannot
// see; these two stand in for it there, on the task's own address. Nothing in other builds.
void handedOver([[maybe_unused]] void *task) {
#if defined(BRINDLECOVE_THREAD_SANITIZER)
    __tsan_release(task);
#endif
}

void takenOver([[maybe_unused]] void *task) {
#if defined(BRINDLECOVE_THREAD_SANITIZER)
    __tsan_acquire(task);
#endif
}

// A task on its way to the pool's thread.
struct PoolTask {
    const WorkQueue::State *queue;
    Task task;

    void operator()() {
        takenOver(this);
        const WorkQueue::State *outer = currentQueue;
        currentQueue = queue;
        task();
        currentQueue = outer;
    }
};

// The pool keeps tasks in the order they were started, so one thread means FIFO.
void enqueue(const std::shared_ptr<WorkQueue::State> &state, Task task) {
    // Moving the function on keeps the task where it is, at the address handed over.
    std::function<void()> job = PoolTask{state.get(), std::move(task)};
    handedOver(job.target<PoolTask>());
    state->pool.start(std::move(job));
}

} // namespace

WorkQueue::WorkQueue(const QString &label, Kind kind) : state_(std::make_shared<State>()) {
    state_->label = label;
    state_->kind = kind;
    state_->pool.setObjectName(label);
    state_->pool.setMaxThreadCount(kind == Kind::Serial ? 1 : std::max(2, QThread::idealThreadCount()));
}

WorkQueue::~WorkQueue() {
    state_->pool.waitForDone();
}

QString WorkQueue::label() const {
    return state_->label;
}
WorkQueue::Kind WorkQueue::kind() const {
    return state_->kind;
}

void WorkQueue::async(Task task) {
    enqueue(state_, std::move(task));
}

void WorkQueue::sync(const Task &task) {
    if (state_->kind == Kind::Serial && isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    async([&task, &done] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

void WorkQueue::afterDelay(int milliseconds, Task task) {
    std::weak_ptr<State> weak = state_;
    MainQueue::afterDelay(milliseconds, [weak, task = std::move(task)]() mutable {
        if (const auto state = weak.lock())
            enqueue(state, std::move(task));
    });
}

bool WorkQueue::isCurrent() const {
    return currentQueue == state_.get();
}

void WorkQueue::waitUntilIdle() {
    state_->pool.waitForDone();
}

bool WorkQueue::waitUntilIdle(int milliseconds) {
    return state_->pool.waitForDone(milliseconds);
}

WorkQueue &WorkQueue::utility() {
    return Runtime::current().queue(QStringLiteral("com.quolmar.brindlecove.utility"), Kind::Concurrent);
}

} // namespace platform
