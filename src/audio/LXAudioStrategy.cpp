/*
 * Chooses how audio is sent and archived for each provider and model pair, and remembers in the
 * standard defaults store whether a provider rejected Ogg Opus. Each pair's record is stored under
 * a key built from the sanitized names. capability reads the record and clears an expired
 * cooldown, and plan turns it into a transport plan. markOpusRejected starts a 24-hour cooldown,
 * markOpusSuccess clears it, and the reset calls delete records. The file also maps file
 * extensions to content types and builds the path of the diagnostics file.
 */
#include "audio/LXAudioStrategy.h"

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <QFileInfo>

// The transport name and the archive name share the string "ogg_opus".
const QString LXAudioTransportOggOpus = QStringLiteral("ogg_opus");
const QString LXAudioTransportPCMWAV = QStringLiteral("pcm_wav");
const QString LXAudioTransportApplePCMBuffer = QStringLiteral("apple_pcm_buffer");
const QString LXAudioArchiveOggOpus = QStringLiteral("ogg_opus");
const QString LXAudioArchiveM4AAAC = QStringLiteral("m4a_aac");
const QString LXAudioArchiveWAVPCM = QStringLiteral("wav_pcm");
// Every capability key begins with this prefix, and resetAllOpusCooling deletes keys by it.
const QString LXAudioCapabilityDefaultsPrefix = QStringLiteral("audioOpusCapability.v1");
const QString LXAudioActiveSessionMarker = QStringLiteral(".active");

namespace {

// 86400 s is a cooldown of 24 hours.
constexpr double kCooldownSeconds = 86400;
const QString kAvailable = QStringLiteral("available");
const QString kCoolingDown = QStringLiteral("coolingDown");
const QString kState = QStringLiteral("state");
const QString kCooldownUntil = QStringLiteral("cooldownUntil");

double secondsSince1970(const QDateTime &date) {
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// Trimmed and lowercased, so provider matching and key building ignore case and surrounding
// spaces.
QString LXAudioNormalized(const QString &value) {
    return platform::trimmed(value).toLower();
}

// Each UTF-16 unit that is not a letter or digit becomes '-', so " Open AI/v2 " becomes
// "open-ai-v2". An empty result becomes "unknown", so a blank name still yields a key.
QString LXAudioSafeComponent(const QString &value) {
    QString safe = LXAudioNormalized(value);
    for (QChar &unit : safe) {
        if (!unit.isLetterOrNumber())
            unit = QLatin1Char('-');
    }
    return safe.isEmpty() ? QStringLiteral("unknown") : safe;
}

// For example, "Open AI" and "Whisper-1" give "audioOpusCapability.v1.open-ai.whisper-1.ogg_opus".
// Names such as "a b" and "a-b" share a key.
QString LXAudioCapabilityKey(const QString &provider, const QString &model) {
    return QStringLiteral("%1.%2.%3.ogg_opus")
        .arg(LXAudioCapabilityDefaultsPrefix, LXAudioSafeComponent(provider), LXAudioSafeComponent(model));
}

// A QDateTime passes through unchanged. Other values are read as seconds since 1970, and
// non-numeric values, values that are not positive (including NaN) and values above 1e14 give an
// invalid date.
QDateTime LXAudioDateFromValue(const QVariant &value) {
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    bool numeric = false;
    const double seconds = value.toDouble(&numeric);
    if (!numeric || !(seconds > 0) || seconds > 1e14)
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC);
}

// An invalid date gives a null string; a valid one is printed in UTC with a trailing Z.
QString LXAudioISO8601String(const QDateTime &date) {
    return date.isValid() ? date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")) : QString();
}

// A missing record gives an empty map with the state available, and a state that is not a string
// is also treated as available. The store is written only when a cooldown has expired or cannot be
// read; the returned record always carries a state.
QVariantMap LXAudioStrategy::capability(const QString &provider, const QString &model) {
    platform::Defaults &defaults = platform::Defaults::standard();
    const QString key = LXAudioCapabilityKey(provider, model);
    QVariantMap record = defaults.map(key).value_or(QVariantMap());
    const QVariant storedState = record.value(kState);
    QString state = storedState.typeId() == QMetaType::QString ? storedState.toString() : kAvailable;
    if (state == kCoolingDown) {
        const QDateTime until = LXAudioDateFromValue(record.value(kCooldownUntil));
        // A cooldown end that cannot be read clears the cooldown as well, so it never blocks Opus.
        if (!until.isValid() || until <= QDateTime::currentDateTimeUtc()) {
            state = kAvailable;
            record.remove(kCooldownUntil);
            record.insert(kState, state);
            defaults.set(key, record);
        }
    }
    record.insert(kState, state);
    return record;
}

LXAudioTransportPlan LXAudioStrategy::plan(const QString &provider, const QString &model, bool isRealtime,
                                           bool encoderAvailable) {
    const QString p = LXAudioNormalized(provider);
    const QString m = LXAudioNormalized(model);
    const QVariantMap record = capability(provider, model);
    const QString state = record.value(kState).toString();

    // Matching is by substring on the normalized names. Apple is tested first, so a provider
    // containing both "apple" and "local" counts as Apple.
    const bool appleSpeech = p.contains(QLatin1String("apple")) || m.contains(QLatin1String("macos speech"));
    const bool localEngine = p.contains(QLatin1String("local")) || p.contains(QLatin1String("sherpa")) ||
                             p.contains(QLatin1String("whisper q5"));
    const bool opusCandidate = !appleSpeech && !localEngine;

    LXAudioTransportPlan plan;
    // Null names become empty strings in the plan.
    plan.provider = provider.isNull() ? QStringLiteral("") : provider;
    plan.model = model.isNull() ? QStringLiteral("") : model;
    plan.realtime = isRealtime;
    plan.archiveFormat = LXAudioArchiveOggOpus;
    plan.requestedTransport = opusCandidate ? LXAudioTransportOggOpus
                              : appleSpeech ? LXAudioTransportApplePCMBuffer
                                            : LXAudioTransportPCMWAV;
    plan.supportsOpus = opusCandidate;
    plan.requiresPCM = appleSpeech || localEngine;
    plan.fallbackPolicy =
        QStringLiteral("ogg_opus -> compatible_pcm_wav; archive: ogg_opus -> m4a_aac -> wav_pcm");
    plan.opusCapabilityState = state;
    plan.opusCooldownUntil = LXAudioDateFromValue(record.value(kCooldownUntil));

    // The checks run in this order and the first match wins. For example, a pair in cooldown with
    // no encoder reports opus_encoder_unavailable, and its state is overwritten.
    if (appleSpeech) {
        plan.actualTransport = LXAudioTransportApplePCMBuffer;
        plan.fallbackReason = QStringLiteral("apple_speech_requires_buffer");
    } else if (localEngine) {
        plan.actualTransport = LXAudioTransportPCMWAV;
        plan.fallbackReason = QStringLiteral("local_model_requires_pcm");
    } else if (!encoderAvailable) {
        plan.actualTransport = LXAudioTransportPCMWAV;
        plan.fallbackReason = QStringLiteral("opus_encoder_unavailable");
        plan.opusCapabilityState = QStringLiteral("encoderUnavailable");
    } else if (state == kCoolingDown) {
        plan.actualTransport = LXAudioTransportPCMWAV;
        plan.fallbackReason = QStringLiteral("provider_rejected_opus");
    } else {
        plan.actualTransport = LXAudioTransportOggOpus;
        plan.fallbackReason = QStringLiteral("");
    }
    // True only when an Opus candidate ends up on PCM WAV.
    plan.fallbackUsed = opusCandidate && plan.actualTransport != plan.requestedTransport;
    return plan;
}

// Success resets the failure count, removes the reason and the cooldown, and stamps lastSuccessAt
// in seconds since 1970.
void LXAudioStrategy::markOpusSuccess(const QString &provider, const QString &model) {
    QVariantMap record = capability(provider, model);
    record.insert(kState, kAvailable);
    record.insert(QStringLiteral("lastSuccessAt"), secondsSince1970(QDateTime::currentDateTimeUtc()));
    record.insert(QStringLiteral("failureCount"), 0);
    record.remove(QStringLiteral("reason"));
    record.remove(kCooldownUntil);
    platform::Defaults::standard().set(LXAudioCapabilityKey(provider, model), record);
    platform::log(QStringLiteral("BrindlecoveOpusCapability provider=%1 model=%2 state=available")
                      .arg(provider, model));
}

// The cooldown ends 24 hours from now. An empty reason is replaced by the default one.
void LXAudioStrategy::markOpusRejected(const QString &provider, const QString &model, const QString &reason) {
    QVariantMap record = capability(provider, model);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime until = now.addMSecs(qint64(kCooldownSeconds * 1000));
    const QString storedReason = reason.isEmpty() ? QStringLiteral("provider_rejected_opus") : reason;
    record.insert(kState, kCoolingDown);
    record.insert(QStringLiteral("reason"), storedReason);
    record.insert(QStringLiteral("failedAt"), secondsSince1970(now));
    record.insert(kCooldownUntil, secondsSince1970(until));
    // A missing count reads as 0, so the first rejection stores 1.
    record.insert(QStringLiteral("failureCount"),
                  record.value(QStringLiteral("failureCount")).toLongLong() + 1);
    platform::Defaults::standard().set(LXAudioCapabilityKey(provider, model), record);
    platform::log(
        QStringLiteral("BrindlecoveOpusCapability provider=%1 model=%2 state=coolingDown reason=%3 until=%4")
            .arg(provider, model, storedReason, LXAudioISO8601String(until)));
}

// Removes the whole record, so the next capability call starts as available with no failure count.
void LXAudioStrategy::resetOpusCooling(const QString &provider, const QString &model) {
    platform::Defaults::standard().remove(LXAudioCapabilityKey(provider, model));
    recordDiagnostic({{QStringLiteral("event"), QStringLiteral("opus_cooling_reset")},
                      {QStringLiteral("provider"), provider.isNull() ? QStringLiteral("") : provider},
                      {QStringLiteral("model"), model.isNull() ? QStringLiteral("") : model}});
}

// Every stored key that begins with the prefix is removed, whatever pair it belongs to.
void LXAudioStrategy::resetAllOpusCooling() {
    platform::Defaults &defaults = platform::Defaults::standard();
    for (const QString &key : defaults.storedKeys()) {
        if (key.startsWith(LXAudioCapabilityDefaultsPrefix))
            defaults.remove(key);
    }
    recordDiagnostic({{QStringLiteral("event"), QStringLiteral("opus_cooling_reset_all")}});
}

// Only the last suffix counts and case is ignored, so "a.tar.OGG" gives audio/ogg. An unknown or
// missing suffix gives application/octet-stream.
QString LXAudioStrategy::contentTypeForAudioFile(const QString &path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("ogg") || extension == QLatin1String("opus"))
        return QStringLiteral("audio/ogg");
    if (extension == QLatin1String("wav"))
        return QStringLiteral("audio/wav");
    if (extension == QLatin1String("m4a"))
        return QStringLiteral("audio/mp4");
    if (extension == QLatin1String("mp3"))
        return QStringLiteral("audio/mpeg");
    if (extension == QLatin1String("aac"))
        return QStringLiteral("audio/aac");
    if (extension == QLatin1String("webm"))
        return QStringLiteral("audio/webm");
    return QStringLiteral("application/octet-stream");
}

QString LXAudioStrategy::applicationSupportDirectory() {
    return platform::applicationSupportDirectory();
}

QString LXAudioStrategy::diagnosticsFilePath() {
    return applicationSupportDirectory() + QStringLiteral("/audio-strategy-diagnostics.json");
}
