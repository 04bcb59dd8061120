#pragma once

#include "platform/Queues.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

namespace platform {

// Owns the process-wide platform objects that hold QObjects, threads or display
// connections: the clipboard, the desktop, key synthesis, accessibility and the shared
// work queues. None of them lives in static storage: the program creates one Runtime
// right after its QApplication and destroys it before, and the `shared()` accessors hand
// out what the current runtime owns, made on first use. Created and destroyed on the main
// thread; its objects may be asked for from any thread while it lives.
class Runtime {
public:
    // Becomes the current runtime. One made while another lives replaces it until its own
    // end (tests use this to watch a runtime end).
    Runtime();
    // Lets the work already on its queues finish, then destroys what it owns, the most
    // recently made first, while the application object still exists.
    ~Runtime();
    Runtime(const Runtime &) = delete;
    Runtime &operator=(const Runtime &) = delete;

    // The current runtime. Asking with none alive is a programming error: it aborts with a
    // message saying so.
    static Runtime &current();

    // The runtime's one T, made on first use (under the runtime's lock, so T's constructor
    // may ask for other objects of the runtime but must not wait for another thread).
    template <typename T> T &object() {
        return *static_cast<T *>(
            obtain(typeid(T), {}, [] { return std::shared_ptr<void>(std::make_shared<T>()); }));
    }
    // The runtime's queue of that label, made on first use with that kind.
    WorkQueue &queue(const QString &label, WorkQueue::Kind kind);
    // Waits at most that long for the work on its queues without serving the main thread, for
    // an ending that can no longer run the event loop; true when every queue went idle.
    bool waitForQueues(int milliseconds);

private:
    struct Entry {
        std::type_index type;
        QString label;
        std::shared_ptr<void> object;
    };
    void *obtain(std::type_index type, const QString &label,
                 const std::function<std::shared_ptr<void>()> &make);
    std::vector<WorkQueue *> queues();
    void drainQueues();

    Runtime *previous_ = nullptr;
    std::recursive_mutex mutex_;
    std::vector<Entry> entries_;
    bool closing_ = false;
};

} // namespace platform
