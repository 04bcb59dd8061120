/*
 * Runs a caller-supplied polish operation for a session on the work queue and turns its outcome
 * into a text or a polish-service error on the main queue. The session is checked on the calling
 * thread, again when the job starts, again after the operation, and finally inside deliver. Stale
 * work is dropped at each of these steps without calling the completion.
 */
#include "pipeline/LXPolishService.h"

#include "platform/Text.h"

namespace {

platform::Error serviceError(qint64 code, const QString &message) {
    return platform::Error(LXPolishServiceErrorDomain, code, message);
}

platform::Error exceptionError(const QString &reason) {
    // Code 3 carries the exception's own reason; an exception with no reason gets the fixed
    // message.
    return serviceError(3, reason.isEmpty() ? QStringLiteral("润色任务异常终止。") : reason);
}

} // namespace

LXPolishService::LXPolishService(std::shared_ptr<LXPipelineCoordinator> pipelineCoordinator,
                                 std::shared_ptr<platform::WorkQueue> workQueue)
    : coordinator_(std::move(pipelineCoordinator)), queue_(std::move(workQueue)) {
    LXPipelineServiceSupport::requireParameter(coordinator_ != nullptr, "pipelineCoordinator");
    LXPipelineServiceSupport::requireParameter(queue_ != nullptr, "workQueue");
}

void LXPolishService::performForSession(const LXPipelineSession &session, const QString &transcript,
                                        LXPolishOperation operation, LXServiceCompletion completion) const {
    // These cases return without any completion call, so a caller passing a stale session hears
    // nothing back.
    if (session.isNull() || !completion || !coordinator_->isCurrentSession(session))
        return;
    // A null transcript becomes an empty non-null string, so the operation never receives a null
    // text.
    const QString input = transcript.isNull() ? QStringLiteral("") : transcript;
    queue_->async([coordinator = coordinator_, session, input, operation = std::move(operation),
                   completion = std::move(completion)]() mutable {
        if (!coordinator->isCurrentSession(session))
            return;
        std::optional<platform::Error> early;
        // Blankness is tested first, so a blank transcript with no operation reports code 1, not
        // 4.
        if (platform::isBlank(input))
            early = serviceError(1, QStringLiteral("没有可润色的转写文本。"));
        else if (!operation)
            early = serviceError(4, QStringLiteral("润色任务无效。"));
        if (early) {
            LXPipelineServiceSupport::deliver(coordinator, session, QString(), early, std::move(completion));
            return;
        }
        std::optional<platform::Error> error;
        const QString text = LXPipelineServiceSupport::runGuarded(
            session, [&operation, &input](platform::Error *out) { return operation(input, out); }, error,
            exceptionError);
        // The operation may block for long; a session replaced meanwhile is dropped here, before
        // the blank-result check.
        if (!coordinator->isCurrentSession(session))
            return;
        // A blank result only becomes code 2 when the operation reported nothing, so its own error
        // passes unchanged.
        if (!error && platform::isBlank(text))
            error = serviceError(2, QStringLiteral("润色结果为空。"));
        LXPipelineServiceSupport::deliver(coordinator, session, text, error, std::move(completion));
    });
}
