/*
 * Turns the stored settings into the streaming endpoints and recognition hints of the Volcengine
 * and Aliyun services. The URL functions accept a blank value, a ws/wss URL or an http(s) base,
 * fall back to the built-in base from the provider table, and append each service's fixed path
 * unless it is already present. The context and hints functions build prepared hints from the
 * scene and the personal dictionary under the shared streaming budget. Their variants without
 * options read the on/off switches from the defaults, and the Aliyun context is then cut by
 * LXTextLimitedToComposedLength.
 */
#include "providers/LXProviderEndpoints.h"

#include "platform/Text.h"
#include "settings/LXPersonalDictionary.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QSet>
#include <QUrl>

namespace {

const QString kVolcenginePath = QStringLiteral("/api/v3/sauc/bigmodel_async");
const QString kAliyunPath = QStringLiteral("/api-ws/v1/inference");

bool isWebSocketText(const QString &text) {
    return text.startsWith(QLatin1String("wss://")) || text.startsWith(QLatin1String("ws://"));
}

QString webSocketScheme(const QUrl &url) {
    // Only "http" maps to "ws"; "https", any other scheme and no scheme all give "wss".
    return url.scheme().toLower() == QLatin1String("http") ? QStringLiteral("ws") : QStringLiteral("wss");
}

// The URL when it parses with a host; the streaming endpoints need one.
std::optional<QUrl> parsedWithHost(const QString &text) {
    // A text without a scheme, such as "host.example/path", has no host here and is rejected.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString volcengineEndpointForHTTPBase(const QUrl &base) {
    QUrl url = base;
    url.setScheme(webSocketScheme(base));
    url.setPath(kVolcenginePath);
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString();
}

} // namespace

QString LXAliyunTrimmedBaseURL(const QString &value, const QString &fallback) {
    const QString trimmed = platform::trimmed(value);
    return trimmed.isEmpty() ? fallback : trimmed;
}

QString LXDefaultCascade(const QStringList &keys, const QString &fallback) {
    for (const QString &key : keys) {
        // The stored text is not trimmed, so a value of only white space still wins.
        const QString stored = LXDefault(key);
        if (!stored.isEmpty())
            return stored;
    }
    return fallback;
}

QString LXVolcengineWebSocketURLString(const QString &baseURL) {
    const QString builtInBase =
        LXProviderBaseURL(QStringLiteral("volcengine-doubao"), QStringLiteral("transcribe"));
    const QString text = LXAliyunTrimmedBaseURL(baseURL, builtInBase);
    if (isWebSocketText(text)) {
        // A ws URL that already names a "/api/v3/sauc/" path is kept as given; otherwise the fixed
        // path is appended after stripping the slashes.
        const QString stripped = platform::strippedOf(text, u'/');
        return stripped.contains(QLatin1String("/api/v3/sauc/")) ? stripped : stripped + kVolcenginePath;
    }
    if (const auto url = parsedWithHost(text))
        return volcengineEndpointForHTTPBase(*url);
    // An unparseable base falls back to the built-in endpoint instead of giving an error.
    return volcengineEndpointForHTTPBase(QUrl(builtInBase));
}

QString LXAliyunWebSocketURLString(const QString &baseURL) {
    const QString text = LXAliyunTrimmedBaseURL(
        baseURL, LXProviderBaseURL(QStringLiteral("aliyun-qwen"), QStringLiteral("transcribe")));
    QString endpointBase = text;
    // A text that is neither a websocket URL nor parseable with a host is used as it is, with the
    // path appended. LXAliyunRealtimeTranscribeWithContext checks the resulting URL.
    if (!isWebSocketText(text)) {
        if (auto url = parsedWithHost(text)) {
            url->setScheme(webSocketScheme(*url));
            if (url->path().contains(QLatin1String("/compatible-mode")))
                url->setPath(QString());
            endpointBase = url->toString();
        }
    }
    const QString stripped = platform::strippedOf(endpointBase, u'/');
    return stripped.contains(kAliyunPath) ? stripped : stripped + kAliyunPath;
}

QString LXAliyunRealtimeRecognitionContextWithOptions(const QString &sceneLabel, bool includeScene,
                                                      bool includeDictionary) {
    const LXRecognitionHints hints = LXBuildPreparedRecognitionHintsWithOptions(
        sceneLabel, includeScene, includeDictionary, LXStreamingHintMaxTerms, LXStreamingHintMaxCharacters);
    QStringList lines;
    const QString &sceneTerm = hints.sceneTerm();
    if (!sceneTerm.isEmpty())
        lines.append(QStringLiteral("当前场景词汇：%1").arg(sceneTerm));
    if (includeDictionary && !hints.correctionWords().isEmpty()) {
        QStringList pairs;
        for (auto it = hints.correctionWords().cbegin(); it != hints.correctionWords().cend(); ++it)
            pairs.append(it.key() + u'→' + it.value());
        lines.append(QStringLiteral("纠错对照：%1").arg(pairs.join(u'、')));
    }
    if (includeDictionary && !hints.promptTerms().isEmpty()) {
        QStringList likely;
        QSet<QString> taken;
        // Skips the scene term, compared ignoring case because it already has its own line, and
        // exact duplicates, compared with case.
        for (const QString &term : hints.promptTerms()) {
            if (!sceneTerm.isEmpty() && term.compare(sceneTerm, Qt::CaseInsensitive) == 0)
                continue;
            if (taken.contains(term))
                continue;
            taken.insert(term);
            likely.append(term);
        }
        if (!likely.isEmpty())
            lines.append(QStringLiteral("可能词汇：%1").arg(likely.join(u'、')));
    }
    // The lines are joined first and then cut to 380 units, so the last line may end in the middle
    // of its list.
    return LXTextLimitedToComposedLength(lines.join(u'\n'), LXAliyunRecognitionContextMaxLength);
}

QString LXAliyunRealtimeRecognitionContext(const QString &sceneLabel) {
    return LXAliyunRealtimeRecognitionContextWithOptions(
        sceneLabel, LXDefaultSwitchEnabled(LXAliyunSendSceneContextEnabledDefaultsKey),
        LXDefaultSwitchEnabled(LXAliyunSendPersonalDictionaryEnabledDefaultsKey));
}

LXRecognitionHints LXVolcengineRealtimeRecognitionHintsWithOptions(const QString &sceneLabel,
                                                                   bool includeScene,
                                                                   bool includeDictionary) {
    return LXBuildPreparedRecognitionHintsWithOptions(sceneLabel, includeScene, includeDictionary,
                                                      LXStreamingHintMaxTerms, LXStreamingHintMaxCharacters);
}

LXRecognitionHints LXVolcengineRealtimeRecognitionHints(const QString &sceneLabel) {
    return LXVolcengineRealtimeRecognitionHintsWithOptions(
        sceneLabel, LXDefaultSwitchEnabled(LXVolcengineSendSceneContextEnabledDefaultsKey),
        LXDefaultSwitchEnabled(LXVolcengineSendPersonalDictionaryEnabledDefaultsKey));
}

QString LXTextLimitedToComposedLength(const QString &text, qsizetype limit) {
    const QString trimmed = platform::trimmed(text.isNull() ? QStringLiteral("") : text);
    if (trimmed.size() <= limit)
        return trimmed;
    return platform::trimmed(LXRecognitionComposedPrefix(trimmed, limit));
}
