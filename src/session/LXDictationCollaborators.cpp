/*
 * Gives the base classes their default behaviour. The capsule normalises error text, and the base
 * local engines and membership client report a fixed failure in LXDictationErrorDomain with code
 * 1.
 */
#include "session/LXDictationCollaborators.h"

#include "session/LXDictationStart.h"

// The text is trimmed first, so whitespace-only text also gets the generic failure text.
QString LXDictationCapsule::normalizedErrorMessage(const QString &text) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("处理失败");
    if (trimmed.contains(QStringLiteral("未检测到语音")) ||
        trimmed.contains(QStringLiteral("没有识别到语音")))
        return QStringLiteral("未检测到语音");
    return trimmed;
}

void LXDictationLocalEngines::ensureLocalAService(Completion completion) {
    // The completion runs at once on the calling thread, with ok false.
    completion(false,
               platform::Error(LXDictationErrorDomain, 1, QStringLiteral("本地转写渠道 A服务启动失败。")));
}

void LXDictationLocalEngines::ensureLocalBHelper(Completion completion) {
    completion(false, platform::Error(LXDictationErrorDomain, 1, QStringLiteral("本地转写渠道 B准备失败。")));
}

namespace {
platform::Error memberUnavailable() {
    return platform::Error(LXDictationErrorDomain, 1, QStringLiteral("会员服务暂不可用。"));
}
} // namespace

QString LXMembershipClient::transcribeAudio(const QString &, const QString &, platform::Error *error) {
    // Both membership calls set the same unavailable error and return an empty string.
    platform::setError(error, memberUnavailable());
    return {};
}

QString LXMembershipClient::polishTranscript(const QString &, const QString &, const QString &,
                                             platform::Error *error) {
    platform::setError(error, memberUnavailable());
    return {};
}
