#pragma once

#include "pipeline/LXHistoryRecord.h"
#include "pipeline/LXPipelineHistoryContext.h"
#include "pipeline/LXPipelineSession.h"
#include "platform/Error.h"

#include <optional>

// How a session ended, as the history record of it needs to know.
struct LXPipelineSessionEnding {
    bool completed = false;
    const platform::Error *error = nullptr; // failing only
    QString statusOverride;                 // cancelling with a history status only
};

// The history record of a session that ended, built from a copy of its context; none
// without a context, for a completed session with nothing to show, or when the record
// rejects the values. `currentTranscript` stands in for an empty raw transcript.
std::optional<LXHistoryRecord> LXPipelineBuildHistoryRecord(const LXPipelineSession &session,
                                                            const LXPipelineHistoryContext *context,
                                                            const QString &currentTranscript,
                                                            const LXPipelineSessionEnding &ending);
