/*
 * Keeps a mutex-guarded list of observers, each with a token, a name, an optional sender and an
 * optional owner. post copies the matching observers under the lock, then calls them without it,
 * so a handler may add or remove observers or post again; before each call it checks that the
 * observer is still registered, its owner alive and the sender not gone.
 */
#include "platform/NotificationCenter.h"

#include "platform/Queues.h"

#include <algorithm>

namespace platform {

NotificationCenter &NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, NotificationSenderRef sender,
                                                          QObject *owner, Handler handler) {
    Token token = 0;
    {
        std::lock_guard lock(mutex_);
        // Tokens start at 1 and only grow, so 0 is never a live token and a removed token is never
        // handed out again.
        token = nextToken_++;
        observers_.push_back({token, name, sender, owner != nullptr, owner, std::move(handler)});
    }
    // The connection is made after the lock is released; when the owner is destroyed,
    // removeObserver takes the lock again.
    if (owner)
        QObject::connect(owner, &QObject::destroyed, [this, token] { removeObserver(token); });
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [token](const Observer &o) { return o.token == token; });
}

bool NotificationCenter::isRegistered(Token token) {
    std::lock_guard lock(mutex_);
    return std::any_of(observers_.begin(), observers_.end(),
                       [token](const Observer &o) { return o.token == token; });
}

void NotificationCenter::post(const QString &name, NotificationSenderRef sender,
                              const QVariantMap &userInfo) {
    if (sender.isGone())
        return;
    std::vector<Observer> matching;
    {
        std::lock_guard lock(mutex_);
        // Observers of senders that are gone can never match again.
        std::erase_if(observers_, [](const Observer &o) { return o.sender.isGone(); });
        for (const Observer &o : observers_)
            if (o.name == name && (o.sender.isNull() || o.sender == sender))
                matching.push_back(o);
    }
    const Notification notification{name, sender, userInfo};
    for (const Observer &o : matching) {
        // An observer removed by an earlier handler, or whose owner is gone, is skipped, and
        // a sender destroyed by an earlier handler gets nothing more delivered.
        if ((o.owned && o.owner.isNull()) || sender.isGone() || !isRegistered(o.token))
            continue;
        o.handler(notification);
    }
}

void NotificationCenter::postOnMainThread(const QString &name, NotificationSenderRef sender,
                                          const QVariantMap &userInfo) {
    // The sender travels as a weak reference, so a sender destroyed before the queued call runs
    // makes post return at once.
    MainQueue::async([this, name, sender, userInfo] { post(name, sender, userInfo); });
}

} // namespace platform
