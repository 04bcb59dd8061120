/*
 * Filters the developer diagnostics a history record may keep. Only allowlisted keys survive:
 * numbers and booleans when finite, and strings after secret redaction and a length cut. Anything
 * else is dropped. Two input shapes are handled: a QVariantMap produced at run time, and a
 * QJsonObject read back from the history file. The read-back path first checks whether anything
 * would change and returns the object untouched if not. Everything comes back empty while
 * developer diagnostics are switched off. The allowlist is a function-local static shared by both
 * paths.
 */
#include "pipeline/LXHistoryDiagnostics.h"

#include "pipeline/LXHistoryRecordValues.h"
#include "platform/SecretRedaction.h"
#include "platform/Text.h"
#include "settings/LXSettingsAccess.h"

#include <QJsonValue>

#include <cmath>

namespace {

// Counted in UTF-16 code units after redaction, so a secret is replaced whole before any cut. A
// cut can therefore never leave part of a secret behind.
constexpr qsizetype kMaximumDiagnosticTextLength = 300;

// Only floating values can be NaN or infinite; integers and booleans always count as finite.
bool isFiniteNumber(const QVariant &value) {
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return std::isfinite(value.toDouble());
    return true;
}

// Keys the program holds replaced, then cut.
QString stored(const QString &text) {
    // Redact first, then cut: cutting first could split a key so that redaction no longer
    // recognises the remaining fragment.
    return platform::prefixUtf16(platform::redactSecrets(text), kMaximumDiagnosticTextLength);
}

// Handles diagnostics as a map built at run time.
QJsonObject sanitizedMap(const QVariantMap &input) {
    const QSet<QString> &allowed = LXHistoryDiagnosticsAllowedKeys();
    QVariantMap sanitized;
    for (auto it = input.cbegin(); it != input.cend(); ++it) {
        if (!allowed.contains(it.key()))
            continue;
        const QVariant &entry = it.value();
        // Entries that are neither numbers nor strings, such as lists, nested maps or null values,
        // are silently dropped, as are non-finite numbers.
        if (LXHObjectIsNumber(entry) && isFiniteNumber(entry))
            sanitized.insert(it.key(), entry);
        else if (LXHObjectIsString(entry))
            sanitized.insert(it.key(), stored(entry.toString()));
    }
    return QJsonObject::fromVariantMap(sanitized);
}

// Read back from the file: filtered as they are, without a round trip through a map, since
// a large history makes thousands of records at once. Most need no change at all.
QJsonObject sanitizedObject(const QJsonObject &input) {
    const QSet<QString> &allowed = LXHistoryDiagnosticsAllowedKeys();
    // An entry stays as it is only when its key is allowed and it is a number, a boolean, or a
    // string that redaction and the 300-unit cut leave unchanged.
    const auto keptAsItIs = [&](QJsonObject::const_iterator it) {
        const QJsonValue entry = it.value();
        return allowed.contains(it.key()) &&
               (entry.isDouble() || entry.isBool() ||
                (entry.isString() && stored(entry.toString()) == entry.toString()));
    };
    bool unchanged = true;
    // The scan stops at the first entry that would change, since one change is enough to require a
    // rebuild.
    for (auto it = input.constBegin(); unchanged && it != input.constEnd(); ++it)
        unchanged = keptAsItIs(it);
    // The common case: the input object is returned as is, sharing its data, with no copy made.
    if (unchanged)
        return input;
    // At least one entry needs changing, so the object is rebuilt with the same rules as
    // keptAsItIs. Here, though, strings are stored in their redacted and cut form instead of being
    // rejected.
    QJsonObject sanitized;
    for (auto it = input.constBegin(); it != input.constEnd(); ++it) {
        if (!allowed.contains(it.key()))
            continue;
        const QJsonValue entry = it.value();
        // Null, array and object values are dropped.
        if (entry.isDouble() || entry.isBool())
            sanitized.insert(it.key(), entry);
        else if (entry.isString())
            sanitized.insert(it.key(), stored(entry.toString()));
    }
    return sanitized;
}

} // namespace

// Key names only; the value types are enforced by the two sanitizers, not here.
const QSet<QString> &LXHistoryDiagnosticsAllowedKeys() {
    // A function-local static is initialised once, thread-safely.
    static const QSet<QString> keys = {
        QStringLiteral("recordedDurationMs"),
        QStringLiteral("sourcePcmDurationMs"),
        QStringLiteral("trimmedLeadingSilenceMs"),
        QStringLiteral("trimmedTrailingSilenceMs"),
        QStringLiteral("sentAudioDurationMs"),
        QStringLiteral("archiveAudioDurationMs"),
        QStringLiteral("monoInputRequested"),
        QStringLiteral("actualInputChannelCount"),
        QStringLiteral("monoDownmixUsed"),
        QStringLiteral("monoConvertMs"),
        QStringLiteral("vadDetectMs"),
        QStringLiteral("opusEncodeWallMs"),
        QStringLiteral("opusEncodeExtraWaitMs"),
        QStringLiteral("archiveFinalizeMs"),
        QStringLiteral("firstSpeechDetectedAtMs"),
        QStringLiteral("speechDetected"),
        QStringLiteral("asrNetworkMs"),
        QStringLiteral("asrModelMs"),
        QStringLiteral("totalStopToTextMs"),
        QStringLiteral("audioTransportFormat"),
        QStringLiteral("archiveFormat"),
        QStringLiteral("fallbackUsed"),
        QStringLiteral("fallbackReason"),
        QStringLiteral("systemVolumeDuckingEnabled"),
        QStringLiteral("systemVolumeBeforeRecording"),
        QStringLiteral("systemVolumeTarget"),
        QStringLiteral("systemVolumeChanged"),
        QStringLiteral("systemVolumeRestoreAttempted"),
        QStringLiteral("systemVolumeRestored"),
        QStringLiteral("systemVolumeAfterRestore"),
        QStringLiteral("systemVolumeError"),
        QStringLiteral("diagnosticsSchemaVersion"),
        QStringLiteral("buildProfile"),
        QStringLiteral("appVersion"),
        QStringLiteral("appBuild"),
        QStringLiteral("audioPipelineVersion"),
        QStringLiteral("configurationFingerprint"),
        QStringLiteral("promptTemplateVersion"),
        QStringLiteral("transcriptionHintVersion"),
        QStringLiteral("promptInputLength"),
        QStringLiteral("smartContextLength"),
        QStringLiteral("dictionaryEntryCount"),
        QStringLiteral("dictionaryCharacterCount"),
        QStringLiteral("promptTokenCount"),
        QStringLiteral("completionTokenCount"),
        QStringLiteral("inputTextLength"),
        QStringLiteral("outputTextLength"),
        QStringLiteral("captureStartupMs"),
        QStringLiteral("firstAudioFrameMs"),
        QStringLiteral("speechStartDetectedMs"),
        QStringLiteral("lastAudioSentAfterStopMs"),
        QStringLiteral("asrFirstResultMs"),
        QStringLiteral("asrFinalResultMs"),
        QStringLiteral("polishFirstTokenMs"),
        QStringLiteral("polishCompleteMs"),
        QStringLiteral("pasteDurationMs"),
        QStringLiteral("totalStopToPasteMs"),
        QStringLiteral("connectionSetupMs"),
        QStringLiteral("connectionReused"),
        QStringLiteral("reconnectCount"),
        QStringLiteral("retryCount"),
        QStringLiteral("audioPacketCount"),
        QStringLiteral("sentAudioBytes"),
        QStringLiteral("capturedAudioBytes"),
        QStringLiteral("archiveFileBytes"),
        QStringLiteral("compressionRatio"),
        QStringLiteral("inputDeviceName"),
        QStringLiteral("inputDeviceUID"),
        QStringLiteral("inputDeviceType"),
        QStringLiteral("deviceInputChannelCount"),
        QStringLiteral("capturedInputChannelCount"),
        QStringLiteral("asrChannelCount"),
        QStringLiteral("archiveChannelCount"),
        QStringLiteral("inputSampleRate"),
        QStringLiteral("normalizedSampleRate"),
        QStringLiteral("memoryStartBytes"),
        QStringLiteral("memoryPeakBytes"),
        QStringLiteral("memoryEndBytes"),
        QStringLiteral("temporaryPeakBytes"),
        QStringLiteral("temporaryCleanupSucceeded"),
        QStringLiteral("outcomeStage"),
        QStringLiteral("failureCategory"),
        QStringLiteral("partialToFinalRevisionRatio"),
        QStringLiteral("emptyResult"),
        QStringLiteral("hallucinationFilterTriggered"),
        QStringLiteral("hallucinationFilterReason"),
        QStringLiteral("dictionaryTermsSent"),
        QStringLiteral("dictionaryTermsMatched"),
        QStringLiteral("dictionaryBudgetTruncated"),
        QStringLiteral("sceneContextSent"),
        QStringLiteral("latinTokenRetentionRatio"),
        QStringLiteral("numberRetentionRatio"),
        QStringLiteral("pasteAttempted"),
        QStringLiteral("pasteSucceeded"),
        QStringLiteral("pasteMethod"),
        QStringLiteral("pasteFailureReason"),
        QStringLiteral("pasteDeliveryStatus"),
        QStringLiteral("pasteVerificationVerdict"),
        QStringLiteral("accessibilityPermissionGranted"),
        QStringLiteral("networkInterface"),
        QStringLiteral("vpnOrProxyDetected"),
        QStringLiteral("localModelStartMode"),
        QStringLiteral("localModelStartupMs"),
    };
    // Every call returns a reference to this same set.
    return keys;
}

QJsonObject LXHSanitizedDeveloperDiagnostics(const QVariant &value) {
    // Checked before the value is inspected, so with diagnostics off even diagnostics read back
    // from the file come out empty.
    if (!LXDeveloperDiagnosticsEnabled())
        return {};
    // Dispatches on the exact type: a JSON object read from the file takes the cheap path, and a
    // QVariantMap takes the rebuilding one. Any other type, such as a hash or a string, yields an
    // empty object.
    if (value.metaType().id() == QMetaType::QJsonObject)
        return sanitizedObject(value.toJsonObject());
    if (value.metaType().id() == QMetaType::QVariantMap)
        return sanitizedMap(value.toMap());
    return {};
}
