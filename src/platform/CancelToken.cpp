#include "platform/CancelToken.h"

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
    if (!token_)
        return;
    // Taking the lock waits for a cancel that is running this callback right now.
    std::lock_guard lock(token_->mutex_);
    token_->callbacks_.erase(id_);
    token_.reset();
}

void CancelToken::cancel() {
    std::lock_guard lock(mutex_);
    if (cancelled_)
        return;
    cancelled_ = true;
    for (auto &[id, callback] : callbacks_)
        callback();
    callbacks_.clear();
}

bool CancelToken::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

CancelToken::Subscription CancelToken::onCancel(const std::shared_ptr<CancelToken> &token,
                                                std::function<void()> callback) {
    if (!token || !callback)
        return {};
    std::lock_guard lock(token->mutex_);
    if (token->cancelled_) {
        callback();
        return {};
    }
    const quint64 id = token->nextId_++;
    token->callbacks_.emplace(id, std::move(callback));
    return Subscription(token, id);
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
