#include "platform/NotificationCenter.h"

#include "platform/Queues.h"

#include <algorithm>

namespace platform {

NotificationCenter &NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, const void *object,
                                                          QObject *owner, Handler handler) {
    Token token = 0;
    {
        std::lock_guard lock(mutex_);
        token = nextToken_++;
        observers_.push_back({token, name, object, owner != nullptr, owner, std::move(handler)});
    }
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

void NotificationCenter::post(const QString &name, const void *object, const QVariantMap &userInfo) {
    std::vector<Observer> matching;
    {
        std::lock_guard lock(mutex_);
        for (const Observer &o : observers_)
            if (o.name == name && (o.object == nullptr || o.object == object))
                matching.push_back(o);
    }
    const Notification notification{name, object, userInfo};
    for (const Observer &o : matching) {
        // An observer removed by an earlier handler, or whose owner is gone, is skipped.
        if ((o.owned && o.owner.isNull()) || !isRegistered(o.token))
            continue;
        o.handler(notification);
    }
}

void NotificationCenter::postOnMainThread(const QString &name, const void *object,
                                          const QVariantMap &userInfo) {
    MainQueue::async([this, name, object, userInfo] { post(name, object, userInfo); });
}

} // namespace platform
