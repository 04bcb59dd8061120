/*
 * Checks a signed envelope and returns its payload as a JSON object. verifiedPayloadForEnvelope
 * checks the algorithm name and the shape of the key, then decodes payload and signature through
 * LXBase64URLDecode. It hands them to the platform P-256 check, and only after that parses the
 * payload bytes. Each failure reaches the caller's error through failure(); where the library gave
 * a reason, withLibraryDetail attaches it.
 */
#include "app/LXSignedPayloadVerifier.h"

#include "platform/Json.h"
#include "platform/Signatures.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// 1 + 32 + 32: the 0x04 prefix byte, then the X and Y coordinates.
constexpr qsizetype kUncompressedP256PointLength = 65;

// Passes the reason to platform::setError and gives back an empty result, so each check can fail
// in a single return statement.
std::optional<QJsonObject> failure(platform::Error *error, const platform::Error &reason) {
    platform::setError(error, reason);
    return std::nullopt;
}

// An empty detail adds no key, so errors without a library reason carry no empty "detail" entry.
platform::Error withLibraryDetail(platform::Error error, const QString &detail) {
    if (!detail.isEmpty())
        error.userInfo.insert(QStringLiteral("detail"), detail);
    return error;
}

} // namespace

platform::Error LXAuthorizationError(qint64 code, const QString &message) {
    // Only a null message falls back to the default text; an empty but non-null message is kept as
    // given.
    return platform::Error(LXAuthorizationErrorDomain, code,
                           message.isNull() ? QStringLiteral("授权数据无效。") : message);
}

std::optional<QByteArray> LXBase64URLDecode(const QJsonValue &value) {
    const std::optional<QString> text = platform::json::string(value);
    if (!text || text->isEmpty())
        return std::nullopt;
    QByteArray standard = text->toUtf8();
    standard.replace('-', '+').replace('_', '/');
    // Pads to a multiple of four as standard base64 expects. For example, "YWI" becomes "YWI=" and
    // decodes to "ab".
    while (standard.size() % 4 != 0)
        standard.append('=');
    // Strict decoding rejects characters outside the standard alphabet, so stray text yields
    // nothing rather than partly decoded bytes.
    auto decoded = QByteArray::fromBase64Encoding(standard, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

LXSignedPayloadVerifier::LXSignedPayloadVerifier(QByteArray p256PublicKeyData)
    : publicKeyData_(std::move(p256PublicKeyData)) {}

std::optional<QJsonObject> LXSignedPayloadVerifier::verifiedPayloadForEnvelope(const QJsonValue &envelope,
                                                                               platform::Error *error) const {
    // The algorithm must equal the expected JSON string; a missing field or a non-string value
    // fails this comparison as well.
    if (!envelope.isObject() ||
        envelope.toObject().value(QStringLiteral("algorithm")) != QJsonValue(QLatin1String(kAlgorithm)))
        return failure(error, LXAuthorizationError(LXAuthorizationErrorInvalidAlgorithm,
                                                   QStringLiteral("授权签名算法无效。")));
    // The key is checked on every call and before any decoding, so a malformed build key fails
    // each envelope with the same error.
    if (publicKeyData_.size() != kUncompressedP256PointLength || publicKeyData_.at(0) != 0x04)
        return failure(error, LXAuthorizationError(LXAuthorizationErrorInvalidPublicKey,
                                                   QStringLiteral("授权公钥配置无效。")));
    const QJsonObject fields = envelope.toObject();
    const std::optional<QByteArray> payload = LXBase64URLDecode(fields.value(QStringLiteral("payload")));
    const std::optional<QByteArray> signature = LXBase64URLDecode(fields.value(QStringLiteral("signature")));
    // A missing, empty or undecodable value in either field gives the same encoding error.
    if (!payload || !signature)
        return failure(error, LXAuthorizationError(LXAuthorizationErrorInvalidEncoding,
                                                   QStringLiteral("授权签名编码无效。")));

    // The library's reasons are English and technical: the user sees our message, the
    // logs and tests can read the reason in the user info.
    QString detail;
    // The payload is parsed only after a Verified verdict, so no unsigned bytes reach the JSON
    // parser.
    switch (platform::signatures::verifyP256SHA256(publicKeyData_, *payload, *signature, &detail)) {
    case platform::signatures::P256Verdict::KeyUnusable:
        return failure(error, withLibraryDetail(LXAuthorizationError(LXAuthorizationErrorUnusablePublicKey,
                                                                     QStringLiteral("无法加载授权公钥。")),
                                                detail));
    case platform::signatures::P256Verdict::SignatureMismatch:
        return failure(error, withLibraryDetail(LXAuthorizationError(LXAuthorizationErrorSignatureMismatch,
                                                                     QStringLiteral("授权签名验证失败。")),
                                                detail));
    case platform::signatures::P256Verdict::Verified:
        break;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*payload, &parseError);
    // A syntax error keeps the JSON domain and the parser's own code rather than the authorization
    // domain, so callers can tell it apart from a signature failure.
    if (parseError.error != QJsonParseError::NoError)
        return failure(
            error, platform::Error(platform::json::kErrorDomain, parseError.error, parseError.errorString()));
    // Valid JSON such as an array or a bare number still fails here; only an object is returned.
    if (!document.isObject())
        return failure(error, LXAuthorizationError(LXAuthorizationErrorPayloadNotObject,
                                                   QStringLiteral("授权载荷不是有效对象。")));
    return document.object();
}
