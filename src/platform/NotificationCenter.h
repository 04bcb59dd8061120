#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

struct Notification {
    QString name;
    const void *object = nullptr; // the sender, compared by identity only
    QVariantMap userInfo;
};

// Named notifications inside the process. post() delivers synchronously on the posting
// thread; postOnMainThread() delivers later on the main thread. An observer tied to an
// owner QObject is dropped when the owner is destroyed and is never called after that.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification &)>;
    using Token = quint64;

    static NotificationCenter &defaultCenter();

    // `object`: only notifications from this sender (nullptr: from any sender).
    // `owner`: the observer lives as long as this object (nullptr: until removeObserver).
    Token addObserver(const QString &name, const void *object, QObject *owner, Handler handler);
    void removeObserver(Token token);

    void post(const QString &name, const void *object = nullptr, const QVariantMap &userInfo = {});
    void postOnMainThread(const QString &name, const void *object = nullptr,
                          const QVariantMap &userInfo = {});

private:
    struct Observer {
        Token token;
        QString name;
        const void *object;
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
