/*
 * Reduces error texts to one short line for history and metrics, substituting fixed texts for
 * blank input or text containing a credential marker, and clamps durations to positive finite
 * values.
 */
#include "pipeline/LXPipelineSafeValues.h"

#include "platform/SecretRedaction.h"
#include "platform/Text.h"

#include <cmath>

namespace {

constexpr qsizetype kMaximumSafeErrorLength = 240;

// Plain substring tests on the lower-cased text; "lease" deliberately also catches
// longer words such as "please" and "release".
const char16_t *const kSensitiveMarkers[] = {
    u"authorization", u"bearer ", u"api key", u"apikey", u"api_key",        u"token",   u"secret",
    u"key=",          u"key:",    u"sk-",     u"lease",  u"request header", u"headers", u"<think>",
};

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

} // namespace

// The marker check runs before redaction and before cutting at the first line break, so a marker
// on a later line still yields the fixed text.
QString LXPipelineSafeHistoryErrorMessage(const QString &text) {
    const QString trimmed = platform::trimmed(text);
    if (trimmed.isEmpty())
        return QStringLiteral("处理失败");
    if (LXPipelineTextHintsAtSecret(trimmed))
        return QStringLiteral("处理失败，请检查服务配置或网络后重试。");
    const QString redacted = platform::redactSecrets(trimmed);
    qsizetype end = 0;
    while (end < redacted.size() && !isLineBreak(redacted.at(end)))
        ++end;
    return platform::prefixUtf16(redacted.left(end), kMaximumSafeErrorLength);
}

// Matching is case-insensitive through toLower, so "Please retry" matches "lease".
bool LXPipelineTextHintsAtSecret(const QString &text) {
    const QString lower = text.toLower();
    for (const char16_t *marker : kSensitiveMarkers) {
        if (lower.contains(QString::fromUtf16(marker)))
            return true;
    }
    return false;
}

// NaN, infinities, zero and negative values all become 0.
double LXPipelineSafeDuration(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}
