/*
 * Sends a recorded WAV to the local engine B helper on loopback and returns its trimmed
 * transcript. The settings switches decide whether scene and dictionary hints go into the prompt.
 * The dictionary switch also decides whether explicit corrections are applied to the reply, so one
 * read of it drives both ends. A failure comes back as a null string with an error set.
 */
#include "providers/LXLocalBHelperClient.h"

#include "platform/Text.h"
#include "providers/LXHTTPHelpers.h"
#include "providers/LXMultipartBody.h"
#include "settings/LXPersonalDictionary.h"
#include "settings/LXRecognitionHints.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace {

constexpr quint16 kDefaultPort = 8786;
constexpr double kTimeoutSeconds = 180;

platform::Error engineBError(qint64 code, const QString &message) {
    return platform::Error(QStringLiteral("BrindlecoveEngineB"), code, message);
}

} // namespace

quint16 LXLocalBHelperPort() {
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("BRINDLECOVE_LOCAL_B_PORT", &ok);
    // An unset, non-numeric or out-of-range value falls back to 8786. For example, 70000 parses
    // but is above 65535.
    return ok && port > 0 && port <= 65535 ? static_cast<quint16>(port) : kDefaultPort;
}

QString LXLocalBTranscriptFromHelperResponseData(const QByteArray &data) {
    if (data.isEmpty())
        return QStringLiteral("");
    // A JSON object yields its "text" string, or empty. Any other body, a JSON array included, is
    // taken as UTF-8 text, and undecodable bytes give empty.
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (document.isObject()) {
        const QJsonValue text = document.object().value(QStringLiteral("text"));
        return text.isString() ? text.toString() : QStringLiteral("");
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(data);
    return decoder.hasError() ? QStringLiteral("") : text;
}

QString LXLocalBTranscribe(const QString &audioPath, const QString &model, const QString &sceneLabel,
                           platform::Error *error) {
    Q_UNUSED(model) // the resident server serves the model it was started with
    const bool includeDictionary = LXDefaultSwitchEnabled(LXLocalBSendPersonalDictionaryEnabledDefaultsKey);
    const QString prompt = LXLocalBPreparedRecognitionPromptWithOptions(
        sceneLabel, LXDefaultSwitchEnabled(LXLocalBSendSceneContextEnabledDefaultsKey), includeDictionary);

    QFile file(audioPath);
    // Any open failure, missing file or not, is reported with code 404 in the engine B domain.
    if (!file.open(QIODevice::ReadOnly)) {
        platform::setError(error, engineBError(404, QStringLiteral("录音文件不存在或无法读取。")));
        return {};
    }
    const QString boundary = LXNewMultipartBoundary(QStringLiteral("Brindlecove-LocalB"));
    const QString filename = QFileInfo(audioPath).fileName();
    QByteArray body;
    if (!LXAppendDataFile(body, boundary, QStringLiteral("file"),
                          filename.isEmpty() ? QStringLiteral("brindlecove.wav") : filename,
                          QStringLiteral("audio/wav"), file.readAll(), error) ||
        !LXAppendField(body, boundary, QStringLiteral("prompt"), prompt, error) ||
        !LXAppendField(body, boundary, QStringLiteral("carry_initial_prompt"), QStringLiteral("true"), error))
        return {};
    LXAppendClosingBoundary(body, boundary);

    platform::http::Request request;
    request.method = "POST";
    // The port comes from LXLocalBHelperPort, and the 180-second timeout is far above the
    // 20-second default of the connection tests.
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/inference").arg(LXLocalBHelperPort()));
    request.timeoutSeconds = kTimeoutSeconds;
    request.setHeader("Content-Type", LXMultipartContentType(boundary));
    const auto reply = LXRunRequest(request, body, error);
    if (!reply)
        return {};

    const QString text = platform::trimmed(LXLocalBTranscriptFromHelperResponseData(*reply));
    // A reply that trims to nothing is an error with code 1, so a caller never gets an empty
    // transcript as a success.
    if (text.isEmpty()) {
        platform::setError(error, engineBError(1, QStringLiteral("未检测到语音")));
        return {};
    }
    return includeDictionary ? LXApplyPreparedExplicitRecognitionCorrections(text) : text;
}
