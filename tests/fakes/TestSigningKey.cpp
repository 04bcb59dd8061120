/*
 * Keeps an OpenSSL EC key in a Key struct that frees it on destruction. The key is used to export
 * the public point, to sign with ECDSA over SHA-256, and to wrap a payload with its signature in a
 * JSON envelope using unpadded base64url.
 */
#include "fakes/TestSigningKey.h"

#include <openssl/ec.h>
#include <openssl/evp.h>

#include <QString>

#include <stdexcept>

namespace fakes {

struct TestSigningKey::Key {
    EVP_PKEY *pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

TestSigningKey::TestSigningKey(const char *curve) : key_(std::make_unique<Key>()) {
    key_->pkey = EVP_EC_gen(curve);
    if (!key_->pkey)
        throw std::runtime_error("cannot make a test key");
}

TestSigningKey::~TestSigningKey() = default;

QByteArray TestSigningKey::publicPoint() const {
    unsigned char *point = nullptr;
    const size_t length = EVP_PKEY_get1_encoded_public_key(key_->pkey, &point);
    QByteArray bytes(reinterpret_cast<const char *>(point), qsizetype(length));
    OPENSSL_free(point);
    return bytes;
}

QByteArray TestSigningKey::sign(const QByteArray &message) const {
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    size_t length = 0;
    QByteArray signature;
    if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key_->pkey) == 1 &&
        EVP_DigestSign(context, nullptr, &length,
                       reinterpret_cast<const unsigned char *>(message.constData()),
                       size_t(message.size())) == 1) {
        signature.resize(qsizetype(length));
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
        signature.resize(qsizetype(length));
    }
    EVP_MD_CTX_free(context);
    return signature;
}

QJsonObject TestSigningKey::envelope(const QByteArray &payload) const {
    // The algorithm label is fixed, whatever curve the key was made on.
    return {{QStringLiteral("algorithm"), QStringLiteral("ECDSA_P256_SHA256")},
            {QStringLiteral("payload"), QString::fromLatin1(base64URL(payload))},
            {QStringLiteral("signature"), QString::fromLatin1(base64URL(sign(payload)))}};
}

QByteArray base64URL(const QByteArray &bytes) {
    // For example, the bytes FB FF give "-_8", where standard base64 gives "+/8=".
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace fakes
