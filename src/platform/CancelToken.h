#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

// A one-way switch shared between whoever may give up on a piece of work and the blocking
// calls doing it. Any thread may cancel or ask; once cancelled it stays cancelled.
class CancelToken {
public:
    // Keeps a callback registered; unregisters it when destroyed. Once the destructor has
    // returned, the callback is neither running nor will it run.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept;
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription();

    private:
        friend class CancelToken;
        Subscription(std::shared_ptr<CancelToken> token, quint64 id) : token_(std::move(token)), id_(id) {}
        void release();

        std::shared_ptr<CancelToken> token_;
        quint64 id_ = 0;
    };

    void cancel();
    bool isCancelled() const;

    // Runs the callback once when the token is cancelled, on the cancelling thread, or at
    // once on this thread when it already is. The callback runs outside the token's lock,
    // so it may take locks that are held while this token is asked; it must be short (post
    // an event, set a flag, wake a waiter).
    [[nodiscard]] static Subscription onCancel(const std::shared_ptr<CancelToken> &token,
                                               std::function<void()> callback);

    // The token of the innermost CancelScope on the calling thread; null outside any.
    static std::shared_ptr<CancelToken> current();

private:
    mutable std::mutex mutex_;
    std::condition_variable callbackDone_;
    // Written under the lock, read without it: asking never waits for a running cancel.
    std::atomic<bool> cancelled_ = false;
    quint64 nextId_ = 1;
    std::map<quint64, std::function<void()>> callbacks_;
    // The callback a cancel is running now (0 for none), and the thread running it.
    quint64 runningId_ = 0;
    std::thread::id runningThread_;
};

// Makes a token the calling thread's current one for the scope's lifetime, so that the
// blocking calls made inside (HTTP requests among them) give up when it is cancelled.
// Scopes nest; a null token makes the thread's work uncancellable again inside.
class CancelScope {
public:
    explicit CancelScope(std::shared_ptr<CancelToken> token);
    ~CancelScope();
    CancelScope(const CancelScope &) = delete;
    CancelScope &operator=(const CancelScope &) = delete;

private:
    std::shared_ptr<CancelToken> previous_;
};

} // namespace platform
