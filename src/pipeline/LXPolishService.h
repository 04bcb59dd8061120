#pragma once

#include "pipeline/LXPipelineServiceSupport.h"

inline const QString LXPolishServiceErrorDomain = QStringLiteral("com.quolmar.brindlecove.polish-service");

// Produces the polished text from the untrimmed transcript on the work queue and may
// block. It reports a failure by filling the error (with a domain) or by throwing.
using LXPolishOperation = std::function<QString(const QString &transcript, platform::Error *error)>;

// Runs polishing off the main thread (on a serial queue: one polish at a time, in the
// order submitted) and hands each outcome to the main queue only while its session is
// current; a stale outcome is dropped and its completion never runs.
class LXPolishService {
public:
    LXPolishService(std::shared_ptr<LXPipelineCoordinator> pipelineCoordinator,
                    std::shared_ptr<platform::WorkQueue> workQueue);

    const std::shared_ptr<LXPipelineCoordinator> &pipelineCoordinator() const { return coordinator_; }
    const std::shared_ptr<platform::WorkQueue> &workQueue() const { return queue_; }

    // Returns at once. Errors: 1 "没有可润色的转写文本。" for a blank transcript, 2
    // "润色结果为空。" for a blank or absent result, 3 the exception's reason, 4
    // "润色任务无效。" without an operation; the operation's own error passes unchanged.
    void performForSession(const LXPipelineSession &session, const QString &transcript,
                           LXPolishOperation operation, LXServiceCompletion completion) const;

private:
    std::shared_ptr<LXPipelineCoordinator> coordinator_;
    std::shared_ptr<platform::WorkQueue> queue_;
};
