#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <memory>

namespace fakes {

// A throwaway ECDSA key made in memory for one test (never written anywhere): it signs
// the way the app-status service does, so tests need no private key in the source tree.
class TestSigningKey {
public:
    // A fresh key on the named curve ("P-256", or another such as "secp256k1" or "P-384"
    // to show a key the program must refuse).
    explicit TestSigningKey(const char *curve = "P-256");
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey &) = delete;
    TestSigningKey &operator=(const TestSigningKey &) = delete;

    // The public key as an uncompressed point: 0x04, X, Y.
    QByteArray publicPoint() const;
    // ECDSA over SHA-256 of the message, DER encoded.
    QByteArray sign(const QByteArray &message) const;

    // {"algorithm": "ECDSA_P256_SHA256", "payload": ..., "signature": ...} over the bytes,
    // both in unpadded base64url.
    QJsonObject envelope(const QByteArray &payload) const;

    struct Key;

private:
    std::unique_ptr<Key> key_;
};

// Unpadded base64url, as the service writes it.
QByteArray base64URL(const QByteArray &bytes);

} // namespace fakes
