#include "platform/Log.h"

#include <QByteArray>

#include <mutex>
#include <syslog.h>

namespace platform {

namespace {
std::mutex &observerMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void(const QString &)> &observer() {
    static std::function<void(const QString &)> fn;
    return fn;
}
} // namespace

void log(const QString &line) {
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("brindlecove", LOG_PID, LOG_USER); });
    const QByteArray utf8 = line.toUtf8();
    syslog(LOG_INFO, "%s", utf8.constData());
    std::lock_guard lock(observerMutex());
    if (observer())
        observer()(line);
}

void setLogObserver(std::function<void(const QString &)> fn) {
    std::lock_guard lock(observerMutex());
    observer() = std::move(fn);
}

} // namespace platform
