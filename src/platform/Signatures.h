#pragma once

#include <QByteArray>
#include <QString>

namespace platform::signatures {

enum class P256Verdict {
    Verified,
    // The key is not a point of the P-256 curve.
    KeyUnusable,
    // The signature is malformed, or made over other bytes or with another key.
    SignatureMismatch,
};

// Checks an ECDSA signature over SHA-256 of `message` (X9.62 form: a DER sequence of r and
// s) with a P-256 public key given as its uncompressed point (0x04, X, Y; 65 bytes). Only
// the canonical DER encoding of a signature is accepted. On a failure `detail` receives
// the crypto library's reason when it gave one (for logs, never for the user).
P256Verdict verifyP256SHA256(const QByteArray &publicPoint, const QByteArray &message,
                             const QByteArray &signature, QString *detail = nullptr);

} // namespace platform::signatures
