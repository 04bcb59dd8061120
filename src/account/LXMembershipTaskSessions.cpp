/*
 * Turns a dictation's pipeline identifier into a task-session identifier from the account service,
 * then uses it for the hosted transcription and polish calls, each made synchronously.
 * prepareTaskSession records a shared preparation under the identifier and sends the request.
 * taskSessionForPipelineIdentifier waits on mutex_ and taskSessionAnswered_ until that preparation
 * is answered, the current cancel token fires, or the wait limit passes. transcribeAudio and
 * polishTranscript send their request through performSynchronousRequest and read the reply's
 * "text" through hostedText. finishPipelineIdentifier drops the preparation and, once none remain
 * and a device revocation was deferred, clears the login state.
 */
#include "account/LXMembershipErrors.h"
#include "account/LXMembershipManager.h"
#include "platform/Http.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace {

using Result = std::optional<QJsonObject>;
using Failure = std::optional<platform::Error>;

// Used both when no preparation exists for an identifier and when the service answered without a
// task-session identifier; the status is 500 in both cases.
platform::Error taskSessionInvalid() {
    return LXMembershipError(LXMembershipStatusTaskSessionInvalid, LXMembershipTaskSessionInvalidMessage,
                             500);
}

} // namespace

void LXMembershipManager::prepareTaskSession(const QString &pipelineIdentifier, const QString &kind) {
    // An empty identifier records nothing, so a later lookup for it ends with the
    // task-session-invalid error.
    if (pipelineIdentifier.isEmpty())
        return;
    const auto preparation = std::make_shared<LXMembershipTaskPreparation>();
    {
        std::lock_guard lock(mutex_);
        // Recorded before the request is sent, so a lookup made while it is in flight finds it and
        // waits. A second call for the same identifier replaces the entry, and waiters that
        // already hold the old preparation keep waiting on that one.
        taskPreparations_[pipelineIdentifier] = preparation;
    }
    LXMembershipRequest request;
    request.path = QStringLiteral("member/task/create");
    request.json = QJsonObject{{QStringLiteral("device_id"), deviceIdentifier()},
                               {QStringLiteral("kind"), kind.isEmpty() ? QStringLiteral("full") : kind}};
    request.allowRefresh = true;
    // The reply can arrive after the manager is gone; the weak pointer lets the callback do
    // nothing then.
    std::weak_ptr<LXMembershipManager> weak = weak_from_this();
    performRequest(std::move(request), [weak, preparation](const Result &result, const Failure &error) {
        const std::shared_ptr<LXMembershipManager> self = weak.lock();
        if (!self)
            return;
        {
            // Written under mutex_, the lock the waiter's predicate reads under, so a waiter that
            // sees answered also sees the identifier and the error.
            std::lock_guard lock(self->mutex_);
            const QJsonValue identifier =
                result ? result->value(QStringLiteral("task_session_id")) : QJsonValue();
            preparation->taskSessionIdentifier = identifier.toString();
            // A reply without an identifier would leave the dictation with nothing to
            // name its hosted calls: it fails like a task session that could not be made.
            if (error)
                preparation->error = error;
            else if (preparation->taskSessionIdentifier.isEmpty())
                preparation->error = taskSessionInvalid();
            preparation->answered = true;
        }
        // Several dictations can wait on this one condition variable for different preparations,
        // so all are woken and each rechecks its own preparation.
        self->taskSessionAnswered_.notify_all();
    });
}

// Returns the identifier once its preparation is answered without error; otherwise it returns an
// empty string and sets error. If no preparation exists yet, it starts a "full" one and waits for
// that.
QString LXMembershipManager::taskSessionForPipelineIdentifier(const QString &pipelineIdentifier,
                                                              platform::Error *error) {
    std::shared_ptr<LXMembershipTaskPreparation> preparation;
    {
        std::lock_guard lock(mutex_);
        const auto found = taskPreparations_.find(pipelineIdentifier);
        if (found != taskPreparations_.end())
            preparation = found->second;
    }
    if (!preparation) {
        // prepareTaskSession takes mutex_ itself, so the lock is taken again only afterwards to
        // look the entry up once more.
        prepareTaskSession(pipelineIdentifier, QStringLiteral("full"));
        std::lock_guard lock(mutex_);
        const auto found = taskPreparations_.find(pipelineIdentifier);
        if (found != taskPreparations_.end())
            preparation = found->second;
    }
    if (!preparation) {
        platform::setError(error, taskSessionInvalid());
        return {};
    }
    // A dictation given up meanwhile stops waiting at once, so a stalled task-session
    // request never holds a work queue that the next dictation needs.
    const std::shared_ptr<platform::CancelToken> cancel = platform::CancelToken::current();
    platform::CancelToken::Subscription wakeOnCancel;
    if (cancel) {
        // Taking and releasing mutex_ before notifying keeps the wake-up from landing between the
        // waiter's predicate check and its sleep. The subscription lasts until this method
        // returns.
        wakeOnCancel = platform::CancelToken::onCancel(cancel, [this] {
            { std::lock_guard wake(mutex_); }
            taskSessionAnswered_.notify_all();
        });
    }
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's last value. Example: cancelled before any reply gives true
    // with answered still false, which is the cancellation case; the limit passing with no reply
    // gives false, which is the timeout case.
    const bool answered = taskSessionAnswered_.wait_for(
        lock, std::chrono::milliseconds(timeouts_.taskSessionWaitMilliseconds),
        [&] { return preparation->answered || (cancel && cancel->isCancelled()); });
    if (!preparation->answered) {
        // Cancellation reports the transport's cancelled code and message; a timeout reports 408
        // with the task-session timeout message.
        const qint64 code = answered ? qint64(platform::http::kCancelled) : qint64(408);
        platform::setError(error,
                           LXMembershipError(LXMembershipStatusNetworkError,
                                             answered ? platform::http::transportError(code, {}).message
                                                      : LXMembershipTaskSessionTimeoutMessage,
                                             code));
        return {};
    }
    if (preparation->error) {
        platform::setError(error, *preparation->error);
        return {};
    }
    return preparation->taskSessionIdentifier;
}

// Sends the request with refresh allowed and blocks until its callback runs or
// hostedRequestWaitMilliseconds pass. It uses the caller's cancel token when the request carries
// none.
std::optional<QJsonObject> LXMembershipManager::performSynchronousRequest(LXMembershipRequest request,
                                                                          platform::Error *error) {
    struct Outcome {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        Result result;
        Failure error;
    };
    // Held by both the waiter and the callback, so a reply that arrives after a timeout still
    // writes into live state; that reply is then ignored.
    const auto outcome = std::make_shared<Outcome>();
    request.allowRefresh = true;
    if (!request.cancelToken)
        request.cancelToken = platform::CancelToken::current();
    performRequest(std::move(request), [outcome](const Result &result, const Failure &failure) {
        {
            std::lock_guard lock(outcome->mutex);
            outcome->result = result;
            outcome->error = failure;
            outcome->finished = true;
        }
        outcome->done.notify_all();
    });
    std::unique_lock lock(outcome->mutex);
    // On timeout it returns a 408 error with the hosted-timeout message.
    if (!outcome->done.wait_for(lock, std::chrono::milliseconds(timeouts_.hostedRequestWaitMilliseconds),
                                [&] { return outcome->finished; })) {
        platform::setError(
            error, LXMembershipError(LXMembershipStatusNetworkError, LXMembershipHostedTimeoutMessage, 408));
        return std::nullopt;
    }
    if (outcome->error) {
        platform::setError(error, *outcome->error);
        return std::nullopt;
    }
    return outcome->result;
}

QString LXMembershipManager::hostedText(const std::optional<QJsonObject> &reply,
                                        platform::Error *error) const {
    // No reply means performSynchronousRequest has already set error, so this returns an empty
    // string and leaves error unchanged.
    if (!reply)
        return {};
    const QJsonValue text = reply->value(QStringLiteral("text"));
    if (!text.isString()) {
        // Without this a broken reply would pass for a dictation without speech.
        platform::setError(
            error, LXMembershipError(LXMembershipStatusResponseInvalid, LXMembershipMissingTextMessage, 500));
        return {};
    }
    const QString value = text.toString();
    // A null string becomes an empty, non-null one, so a valid reply without speech still yields a
    // non-null result.
    return value.isNull() ? QStringLiteral("") : value;
}

QByteArray LXMembershipManager::audioContentTypeForPath(const QString &path) {
    // The suffix is lowercased, so "take.OGG" maps to audio/ogg. Any other suffix, or none, falls
    // back to audio/wav.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("ogg"))
        return "audio/ogg";
    if (extension == QLatin1String("m4a"))
        return "audio/mp4";
    return "audio/wav";
}

QString LXMembershipManager::transcribeAudio(const QString &audioPath, const QString &pipelineIdentifier,
                                             platform::Error *error) {
    const QString taskSession = taskSessionForPipelineIdentifier(pipelineIdentifier, error);
    // Without a task session nothing is read or sent; error was set by the lookup.
    if (taskSession.isEmpty())
        return {};
    QFile file(audioPath);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened gives a 404 error whose details carry the path and the
        // reason from QFile.
        platform::setError(error, platform::Error(QStringLiteral("Brindlecove"), 404,
                                                  QStringLiteral("录音文件不存在或无法读取。"),
                                                  {{QStringLiteral("path"), audioPath},
                                                   {QStringLiteral("detail"), file.errorString()}}));
        return {};
    }
    LXMembershipRequest request;
    request.path = QStringLiteral("member/transcribe");
    // The whole recording is read into memory and sent as the raw body; the task session goes with
    // the request rather than in a JSON body.
    request.body = file.readAll();
    request.contentType = audioContentTypeForPath(audioPath);
    request.taskSessionID = taskSession;
    return hostedText(performSynchronousRequest(std::move(request), error), error);
}

QString LXMembershipManager::polishTranscript(const QString &transcript, const QString &context,
                                              const QString &pipelineIdentifier, platform::Error *error) {
    const QString taskSession = taskSessionForPipelineIdentifier(pipelineIdentifier, error);
    if (taskSession.isEmpty())
        return {};
    LXMembershipRequest request;
    request.path = QStringLiteral("member/polish");
    // Unlike transcription, the task session travels inside the JSON body. A null transcript
    // becomes an empty string, and an empty context becomes a built-in default label.
    request.json =
        QJsonObject{{QStringLiteral("device_id"), deviceIdentifier()},
                    {QStringLiteral("task_session_id"), taskSession},
                    {QStringLiteral("transcript"), transcript.isNull() ? QStringLiteral("") : transcript},
                    {QStringLiteral("context"), context.isEmpty() ? QStringLiteral("通用") : context}};
    return hostedText(performSynchronousRequest(std::move(request), error), error);
}

void LXMembershipManager::finishPipelineIdentifier(const QString &pipelineIdentifier) {
    {
        std::lock_guard lock(mutex_);
        // The login state is cleared only when this call removed an entry, no preparation remains,
        // and a device revocation was deferred. For example, with two dictations open, finishing
        // the first keeps the login and finishing the second clears it. The clearing itself runs
        // after the lock is released.
        if (taskPreparations_.erase(pipelineIdentifier) == 0 || !taskPreparations_.empty() ||
            !deferredDeviceRevocation_)
            return;
    }
    clearLoginState(true);
}
