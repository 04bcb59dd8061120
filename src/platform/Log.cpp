/*
 * Sends each line, with secrets redacted, to syslog and then to an optional observer that tests
 * install; the syslog connection is opened once, on the first line logged, from whichever thread
 * logs it.
 */
#include "platform/Log.h"

#include "platform/SecretRedaction.h"

#include <QByteArray>
#include <QtGlobal>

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
    std::call_once(opened, [] {
        // Lets a terminal, or a test that runs the program, read the lines as they are written.
        const int copyToStandardError =
            qEnvironmentVariableIntValue("BRINDLECOVE_LOG_TO_STDERR") ? LOG_PERROR : 0;
        openlog("brindlecove", LOG_PID | copyToStandardError, LOG_USER);
    });
    const QString safe = redactSecrets(line);
    const QByteArray utf8 = safe.toUtf8();
    syslog(LOG_INFO, "%s", utf8.constData());
    // The observer runs with this mutex held, so it must not call log or setLogObserver, and
    // replacing the observer waits for any call in progress.
    std::lock_guard lock(observerMutex());
    if (observer())
        observer()(safe);
}

void setLogObserver(std::function<void(const QString &)> fn) {
    std::lock_guard lock(observerMutex());
    observer() = std::move(fn);
}

} // namespace platform
