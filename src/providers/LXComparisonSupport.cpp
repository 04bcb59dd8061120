/*
 * Supplies the comparison runs' shared concurrent queue, an audio-file existence check, and a
 * check that treats an error with empty domain, zero code and empty message as no error.
 */
#include "providers/LXComparisonSupport.h"

#include "platform/Runtime.h"

#include <QFileInfo>

platform::WorkQueue &LXComparisonQueue() {
    return platform::Runtime::current().queue(QStringLiteral("com.quolmar.brindlecove.comparison"),
                                              platform::WorkQueue::Kind::Concurrent);
}

bool LXComparisonAudioFileExists(const QString &audioPath) {
    return !audioPath.isEmpty() && QFileInfo::exists(audioPath);
}

std::optional<platform::Error> LXComparisonFailure(const platform::Error &error) {
    if (error.domain.isEmpty() && error.code == 0 && error.message.isEmpty())
        return std::nullopt;
    return error;
}
