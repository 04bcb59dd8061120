/*
 * Shared HTTP plumbing for provider clients: URL joining, two blocking request runners that turn
 * non-2xx replies into errors coded by status, and a Bearer header guarded by a control-character
 * check. LXRunRequest rewraps a refused connection to local engine A and takes its text from
 * LXHTTPStatusReason, while LXRunDataRequest puts the reply body into the message.
 */
#include "providers/LXHTTPHelpers.h"

#include "platform/Text.h"
#include "providers/LXProviderErrors.h"

#include <QStringDecoder>

namespace {

// This loopback port marks a refused connection as local engine A not running; it is also the
// default port of the connection test's health probe.
constexpr int kLocalEngineAPort = 8765;

bool isHTTPSuccess(int status) {
    return status >= 200 && status <= 299;
}

QString bodyText(const QByteArray &body) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    return decoder.hasError() ? QStringLiteral("<binary>") : text;
}

// url.port() is -1 when the URL spells no port, so only an address written with :8765 matches. The
// host comparison ignores case.
bool isLocalEngineARefusal(const QUrl &url, const platform::Error &transportError) {
    const QString host = url.host().toLower();
    return (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")) &&
           url.port() == kLocalEngineAPort && transportError.code == platform::http::kCannotConnectToHost;
}

} // namespace

QUrl LXEndpointURL(const QString &baseURL, const QString &path) {
    const QString base = platform::strippedOf(baseURL, u'/');
    QString endpoint = path.isNull() ? QStringLiteral("") : path;
    if (base.endsWith(QLatin1String("/v1")) && endpoint.startsWith(QLatin1String("/v1/")))
        endpoint.remove(0, 3);
    // StrictMode rejects text that tolerant parsing would repair, so such input yields an empty
    // QUrl.
    const QUrl url(base + endpoint, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

std::optional<QByteArray> LXRunDataRequest(const platform::http::Request &request, platform::Error *error) {
    // The caller's out-parameter goes straight to the transport, so a transfer failure reaches it
    // unchanged.
    const auto response = platform::http::send(request, {}, error);
    if (!response)
        return std::nullopt;
    if (isHTTPSuccess(response->statusCode))
        return response->body;
    platform::setError(
        error,
        LXBrindlecoveError(
            response->statusCode,
            QStringLiteral("API error (%1): %2").arg(response->statusCode).arg(bodyText(response->body))));
    return std::nullopt;
}

QString LXHTTPStatusReason(int status) {
    switch (status) {
    case 400:
        return QStringLiteral("请求参数不受服务支持");
    case 401:
    case 403:
        return QStringLiteral("API Key 无效或没有模型权限");
    case 404:
        return QStringLiteral("API 地址或模型不存在");
    case 408:
        return QStringLiteral("服务请求超时");
    case 429:
        return QStringLiteral("请求过于频繁或额度不足");
    default:
        return QStringLiteral("服务暂时无法处理请求");
    }
}

std::optional<QByteArray> LXRunRequest(const platform::http::Request &request, const QByteArray &body,
                                       platform::Error *error) {
    platform::Error transportError;
    // The transport error lands in a local first, so a local engine A refusal can be rewrapped
    // with the original attached as the underlying error.
    const auto response = platform::http::send(request, body, &transportError);
    if (!response) {
        if (isLocalEngineARefusal(request.url, transportError)) {
            platform::setError(
                error, LXBrindlecoveError(
                           LXProviderErrorLocalEngineARefused,
                           QStringLiteral("本地转写渠道 A服务未启动或启动失败。请重新保存 本地转写渠道 "
                                          "A设置，或在设置中把转写服务切换为本机识别。"))
                           .withUnderlying(transportError));
        } else {
            platform::setError(error, transportError);
        }
        return std::nullopt;
    }
    if (isHTTPSuccess(response->statusCode))
        return response->body;
    platform::setError(
        error, LXBrindlecoveError(response->statusCode, QStringLiteral("API error (%1)：%2。")
                                                            .arg(response->statusCode)
                                                            .arg(LXHTTPStatusReason(response->statusCode))));
    return std::nullopt;
}

bool LXAPIKeyIsUsableInHeader(const QString &key, platform::Error *error) {
    // Every UTF-16 unit is checked. Tab, carriage return and line feed are all in the control
    // category and are refused.
    for (const QChar c : key) {
        if (c.category() == QChar::Other_Control) {
            platform::setError(
                error, LXBrindlecoveError(LXProviderErrorUnusableInput,
                                          QStringLiteral("API Key 含有无效字符，请在设置中重新填写。")));
            return false;
        }
    }
    return true;
}

bool LXSetBearerAuthorization(platform::http::Request &request, const QString &key, platform::Error *error) {
    if (!LXAPIKeyIsUsableInHeader(key, error))
        return false;
    request.setHeader("Authorization", "Bearer " + key.toUtf8());
    return true;
}

bool LXProviderIsAliyunQwen(const QString &provider) {
    return !provider.isNull() && provider.toLower() == QLatin1String("aliyun-qwen");
}
