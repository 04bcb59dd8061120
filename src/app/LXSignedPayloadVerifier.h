#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

inline const QString LXAuthorizationErrorDomain = QStringLiteral("com.quolmar.brindlecove.authorization");

enum LXAuthorizationErrorCode : qint64 {
    // The envelope is not an object, or names another algorithm.
    LXAuthorizationErrorInvalidAlgorithm = 1001,
    // The configured key is not a 65-byte uncompressed point.
    LXAuthorizationErrorInvalidPublicKey = 1002,
    // "payload" or "signature" is missing, empty or not base64url.
    LXAuthorizationErrorInvalidEncoding = 1003,
    // The key is not a point of the P-256 curve.
    LXAuthorizationErrorUnusablePublicKey = 1004,
    LXAuthorizationErrorSignatureMismatch = 1005,
    // The signed bytes are JSON but not an object.
    LXAuthorizationErrorPayloadNotObject = 1006,
};

// An error of the verifier's domain; a null message gives "授权数据无效。".
platform::Error LXAuthorizationError(qint64 code, const QString &message = QString());

// The bytes of base64url text (URL-safe alphabet, padding optional); nothing for anything
// but a non-empty string, and for text with a character outside the alphabet or a length
// that no padding can complete (4n+1).
std::optional<QByteArray> LXBase64URLDecode(const QJsonValue &value);

// Checks the signed app-status envelope {"algorithm": "ECDSA_P256_SHA256", "payload":
// base64url, "signature": base64url of an X9.62 ECDSA signature over the payload bytes with
// SHA-256} against the build's public key, and reads the payload. Keeps no state besides
// the key; any thread.
class LXSignedPayloadVerifier {
public:
    static constexpr const char *kAlgorithm = "ECDSA_P256_SHA256";

    // The key as an uncompressed P-256 point: 0x04, then X and Y (32 bytes each).
    explicit LXSignedPayloadVerifier(QByteArray p256PublicKeyData);

    const QByteArray &publicKeyData() const { return publicKeyData_; }

    // The payload object once the signature holds; otherwise nothing and the first failure
    // in this order: algorithm, key, encoding, key on the curve, signature, payload JSON.
    std::optional<QJsonObject> verifiedPayloadForEnvelope(const QJsonValue &envelope,
                                                          platform::Error *error) const;

private:
    QByteArray publicKeyData_;
};
