#pragma once

#include "pipeline/LXPipelineServiceSupport.h"

inline const QString LXTranscriptionServiceErrorDomain =
    QStringLiteral("com.quolmar.brindlecove.transcription-service");

// Produces the transcript on the work queue and may block. It reports a failure by
// filling the error (with a domain) or by throwing.
using LXTranscriptionOperation = std::function<QString(platform::Error *error)>;

// Runs transcriptions off the main thread (on a concurrent queue, so a stale operation
// may still run beside the next session's) and hands each outcome to the main queue only
// while its session is current; a stale outcome is dropped and its completion never runs.
class LXTranscriptionService {
public:
    LXTranscriptionService(std::shared_ptr<LXPipelineCoordinator> pipelineCoordinator,
                           std::shared_ptr<platform::WorkQueue> workQueue);

    const std::shared_ptr<LXPipelineCoordinator> &pipelineCoordinator() const { return coordinator_; }
    const std::shared_ptr<platform::WorkQueue> &workQueue() const { return queue_; }

    // Returns at once. Errors: 1 "未检测到语音" for a blank or absent text, 2 the
    // exception's reason, 3 "转写任务无效。" without an operation; the operation's own
    // error passes unchanged.
    void performForSession(const LXPipelineSession &session, LXTranscriptionOperation operation,
                           LXServiceCompletion completion) const;

private:
    std::shared_ptr<LXPipelineCoordinator> coordinator_;
    std::shared_ptr<platform::WorkQueue> queue_;
};
