#include "pipeline/LXTranscriptionService.h"

#include "platform/Text.h"

namespace {

platform::Error serviceError(qint64 code, const QString &message) {
    return platform::Error(LXTranscriptionServiceErrorDomain, code, message);
}

platform::Error exceptionError(const QString &reason) {
    return serviceError(2, reason.isEmpty() ? QStringLiteral("转写任务异常终止。") : reason);
}

} // namespace

LXTranscriptionService::LXTranscriptionService(std::shared_ptr<LXPipelineCoordinator> pipelineCoordinator,
                                               std::shared_ptr<platform::WorkQueue> workQueue)
    : coordinator_(std::move(pipelineCoordinator)), queue_(std::move(workQueue)) {
    LXPipelineServiceSupport::requireParameter(coordinator_ != nullptr, "pipelineCoordinator");
    LXPipelineServiceSupport::requireParameter(queue_ != nullptr, "workQueue");
}

void LXTranscriptionService::performForSession(const LXPipelineSession &session,
                                               LXTranscriptionOperation operation,
                                               LXServiceCompletion completion) const {
    if (session.isNull() || !completion || !coordinator_->isCurrentSession(session))
        return;
    queue_->async([coordinator = coordinator_, session, operation = std::move(operation),
                   completion = std::move(completion)]() mutable {
        if (!coordinator->isCurrentSession(session))
            return;
        if (!operation) {
            LXPipelineServiceSupport::deliver(coordinator, session, QString(),
                                              serviceError(3, QStringLiteral("转写任务无效。")),
                                              std::move(completion));
            return;
        }
        std::optional<platform::Error> error;
        const QString text = LXPipelineServiceSupport::runGuarded(session, operation, error, exceptionError);
        if (!coordinator->isCurrentSession(session))
            return;
        if (!error && platform::isBlank(text))
            error = serviceError(1, QStringLiteral("未检测到语音"));
        LXPipelineServiceSupport::deliver(coordinator, session, text, error, std::move(completion));
    });
}
