/*
 * Small yes-or-no answers about which provider and model route a transcription takes, plus the
 * Volcengine App ID lookup. The streaming checks compare text after trimming and lower-casing,
 * while the other checks only lower-case or match the text exactly as the code shows.
 */
#include "providers/LXRecognizerPredicates.h"

#include "platform/Defaults.h"
#include "platform/Text.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QRegularExpression>

namespace {

// Trims first, then lower-cases, so " Aliyun-Qwen " matches.
QString normalized(const QString &text) {
    return platform::trimmed(text).toLower();
}

} // namespace

// Any model containing "realtime" passes. "Qwen-ASR-Realtime" matches but "qwen-asr" does not.
bool LXAliyunRealtimeStreamingShouldActivate(bool enabled, const QString &provider, const QString &model) {
    return enabled && normalized(provider) == QLatin1String("aliyun-qwen") &&
           normalized(model).contains(QLatin1String("realtime"));
}

bool LXVolcengineRealtimeStreamingShouldActivate(const QString &provider, const QString &model) {
    return normalized(provider) == QLatin1String("volcengine-doubao") && !platform::isBlank(model);
}

// A stored " apple-speech", with spaces, is not trimmed and so does not match.
bool LXUsesAppleSpeech() {
    return LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech")).toLower() ==
           QLatin1String("apple-speech");
}

bool LXAliyunTranscribeModelUsesRealtime(const QString &model) {
    return model.toLower().contains(QLatin1String("realtime"));
}

bool LXVolcengineCredentialLooksLikeCurrentAPIKey(const QString &credential) {
    // Compiled once and shared across calls.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return uuid.match(platform::trimmed(credential)).hasMatch();
}

QString LXVolcengineConfiguredAppID() {
    const QString stored = platform::Defaults::standard().string(
        LXTranscribeProviderDefaultsKeyFor(QStringLiteral("volcengine-doubao"), LXProviderAppIDField));
    // A value that was never stored becomes "" rather than a null string.
    return platform::trimmed(stored.isNull() ? QStringLiteral("") : stored);
}

bool LXVolcengineLegacyAppIDMissing(const QString &credential) {
    // A UUID-shaped key needs no App ID. Any other credential needs one.
    return !LXVolcengineCredentialLooksLikeCurrentAPIKey(credential) &&
           LXVolcengineConfiguredAppID().isEmpty();
}

bool LXTranscribeProviderNeedsAPIKey(const QString &provider) {
    // The id is canonicalised first, so aliases of the keyless providers also need no key.
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    return canonical != QLatin1String("apple-speech") && canonical != QLatin1String("lx-local-a") &&
           canonical != QLatin1String("lx-local-b");
}

bool LXProviderIsVolcengineDoubao(const QString &provider) {
    // Neither trimmed nor canonicalised, so callers pass a canonical id.
    return provider.toLower() == QLatin1String("volcengine-doubao");
}
