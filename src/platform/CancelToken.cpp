#include "platform/CancelToken.h"

#include <thread>

namespace platform {

namespace {

thread_local std::shared_ptr<CancelToken> currentToken;

} // namespace

CancelToken::Subscription::Subscription(Subscription &&other) noexcept
    : token_(std::move(other.token_)), id_(other.id_) {
    other.token_.reset();
}

CancelToken::Subscription &CancelToken::Subscription::operator=(Subscription &&other) noexcept {
    if (this != &other) {
        release();
        token_ = std::move(other.token_);
        id_ = other.id_;
        other.token_.reset();
    }
    return *this;
}

CancelToken::Subscription::~Subscription() {
    release();
}

void CancelToken::Subscription::release() {
    // Held until the lock below is gone: this may be the token's last owner.
    const std::shared_ptr<CancelToken> token = std::move(token_);
    if (!token)
        return;
    std::unique_lock lock(token->mutex_);
    token->callbacks_.erase(id_);
    // A cancel on another thread may be running this very callback: wait for it to return.
    // On the cancelling thread itself (the callback ends its own subscription) there is
    // nothing to wait for.
    token->callbackDone_.wait(lock, [&] {
        return token->runningId_ != id_ || token->runningThread_ == std::this_thread::get_id();
    });
}

void CancelToken::cancel() {
    std::unique_lock lock(mutex_);
    if (cancelled_)
        return;
    cancelled_ = true;
    runningThread_ = std::this_thread::get_id();
    // Callbacks run without the lock, so that they may take locks of their own that others
    // hold while they ask this token. One taken out here can no longer be released; a
    // release waits while its callback runs.
    while (!callbacks_.empty()) {
        const auto first = callbacks_.begin();
        runningId_ = first->first;
        const std::function<void()> callback = std::move(first->second);
        callbacks_.erase(first);
        lock.unlock();
        callback();
        lock.lock();
        runningId_ = 0;
        callbackDone_.notify_all();
    }
}

bool CancelToken::isCancelled() const {
    return cancelled_;
}

CancelToken::Subscription CancelToken::onCancel(const std::shared_ptr<CancelToken> &token,
                                                std::function<void()> callback) {
    if (!token || !callback)
        return {};
    {
        std::lock_guard lock(token->mutex_);
        if (!token->cancelled_) {
            const quint64 id = token->nextId_++;
            token->callbacks_.emplace(id, std::move(callback));
            return Subscription(token, id);
        }
    }
    callback();
    return {};
}

std::shared_ptr<CancelToken> CancelToken::current() {
    return currentToken;
}

CancelScope::CancelScope(std::shared_ptr<CancelToken> token) : previous_(std::move(currentToken)) {
    currentToken = std::move(token);
}

CancelScope::~CancelScope() {
    currentToken = std::move(previous_);
}

} // namespace platform
