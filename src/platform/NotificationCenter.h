#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// An object that posts notifications. Its identity lasts exactly as long as the object: a
// later object built at the same address is another sender, so it never inherits the
// observers of the first one nor receives what the first one queued. A copy is a sender of
// its own, as is an object moved into.
class NotificationSender {
public:
    NotificationSender() = default;
    NotificationSender(const NotificationSender &) {}
    NotificationSender &operator=(const NotificationSender &) { return *this; }

private:
    friend class NotificationSenderRef;
    std::shared_ptr<const char> life_ = std::make_shared<const char>(0);
};

// A weak reference to a sender, safe to keep and compare after the sender is gone. A null
// reference stands for no sender in particular.
class NotificationSenderRef {
public:
    NotificationSenderRef() = default;
    NotificationSenderRef(std::nullptr_t) {}
    NotificationSenderRef(const NotificationSender *sender) {
        if (sender) {
            life_ = sender->life_;
            given_ = true;
        }
    }

    bool isNull() const { return !given_; }
    // True once the sender was destroyed.
    bool isGone() const { return given_ && life_.expired(); }
    bool operator==(const NotificationSenderRef &other) const {
        return given_ == other.given_ && !life_.owner_before(other.life_) && !other.life_.owner_before(life_);
    }

private:
    std::weak_ptr<const char> life_;
    bool given_ = false;
};

struct Notification {
    QString name;
    NotificationSenderRef sender;
    QVariantMap userInfo;
};

// Named notifications inside the process. post() delivers synchronously on the posting
// thread; postOnMainThread() delivers later on the main thread. An observer tied to an
// owner QObject is dropped when the owner is destroyed and is never called after that; an
// observer of one sender is dropped with that sender. Nothing is delivered on behalf of a
// sender that is gone, even when it was posted before the sender went.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification &)>;
    using Token = quint64;

    static NotificationCenter &defaultCenter();

    // `sender`: only notifications from this sender (null: from any sender).
    // `owner`: the observer lives as long as this object (nullptr: until removeObserver).
    Token addObserver(const QString &name, NotificationSenderRef sender, QObject *owner, Handler handler);
    void removeObserver(Token token);

    void post(const QString &name, NotificationSenderRef sender = {}, const QVariantMap &userInfo = {});
    void postOnMainThread(const QString &name, NotificationSenderRef sender = {},
                          const QVariantMap &userInfo = {});

private:
    struct Observer {
        Token token;
        QString name;
        NotificationSenderRef sender;
        bool owned;
        QPointer<QObject> owner;
        Handler handler;
    };
    bool isRegistered(Token token);

    std::mutex mutex_;
    std::vector<Observer> observers_;
    Token nextToken_ = 1;
};

} // namespace platform
