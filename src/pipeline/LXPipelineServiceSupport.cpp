/*
 * Implements the helpers shared by the work-queue services. runGuarded runs on the work queue,
 * fills the optional error from the operation's out-parameter or from an exception, and returns
 * the text. deliver then posts that outcome to the main queue.
 */
#include "pipeline/LXPipelineServiceSupport.h"

#include <QtGlobal>

#include <exception>

namespace LXPipelineServiceSupport {

void requireParameter(bool present, const char *name) {
    if (!present)
        qFatal("Invalid parameter not satisfying: %s", name);
}

QString runGuarded(const LXPipelineSession &session,
                   const std::function<QString(platform::Error *)> &operation,
                   std::optional<platform::Error> &error,
                   const std::function<platform::Error(const QString &reason)> &exceptionError) {
    // The scope lives until the function returns, so it covers the operation and both catch paths.
    const platform::CancelScope scope(session.cancelToken());
    platform::Error reported;
    QString result;
    try {
        result = operation(&reported);
    } catch (const std::exception &exception) {
        error = exceptionError(QString::fromUtf8(exception.what()));
        return QString();
    } catch (...) {
        error = exceptionError(QString());
        return QString();
    }
    // An error counts as reported only by its domain: a code or message with an empty domain is
    // ignored and the text returned.
    if (!reported.domain.isEmpty())
        error = reported;
    return result;
}

void deliver(const std::shared_ptr<LXPipelineCoordinator> &coordinator, const LXPipelineSession &session,
             const QString &result, const std::optional<platform::Error> &error,
             LXServiceCompletion completion) {
    platform::MainQueue::async([coordinator, session, result, error, completion = std::move(completion)] {
        // This is checked again on the main queue itself, so a session replaced between posting
        // and running is dropped and the completion never runs.
        if (!coordinator->isCurrentSession(session))
            return;
        if (error)
            completion(QString(), error);
        else
            completion(result, std::nullopt);
    });
}

} // namespace LXPipelineServiceSupport
