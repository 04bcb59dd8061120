#pragma once

#include "pipeline/LXPipelineCoordinator.h"
#include "platform/Error.h"
#include "platform/Queues.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Receives the outcome of a service on the main queue: a text, or an error.
using LXServiceCompletion =
    std::function<void(const QString &result, const std::optional<platform::Error> &error)>;

// What the two work-queue services share: checking their arguments, guarding the
// operation against exceptions and carrying the outcome to the main queue.
namespace LXPipelineServiceSupport {

// Stops the program when a required argument is missing: a service without a
// coordinator or a queue is a programming error.
void requireParameter(bool present, const char *name);

// Runs the operation for the session. An error with a domain in the out-parameter, or an
// exception (turned into an error by `exceptionError` from its reason, empty when
// unknown), wins over the returned text. The session's cancel token is the thread's
// current one meanwhile, so the requests the operation makes end when the session does.
QString runGuarded(const LXPipelineSession &session,
                   const std::function<QString(platform::Error *)> &operation,
                   std::optional<platform::Error> &error,
                   const std::function<platform::Error(const QString &reason)> &exceptionError);

// Hands the outcome to the completion on the main queue, only while the session is still
// current there.
void deliver(const std::shared_ptr<LXPipelineCoordinator> &coordinator, const LXPipelineSession &session,
             const QString &result, const std::optional<platform::Error> &error,
             LXServiceCompletion completion);

} // namespace LXPipelineServiceSupport
