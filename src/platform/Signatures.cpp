/*
 * Verifies ECDSA P-256 signatures over SHA-256 with OpenSSL's provider APIs. verifyP256SHA256
 * clears the thread's OpenSSL error queue, imports and checks the public point, then runs a
 * one-shot digest-verify on the message. Each outcome maps to a P256Verdict, and on failure the
 * queued library reasons are drained into the optional detail string.
 */
#include "platform/Signatures.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>

namespace platform::signatures {

namespace {

// One overload per OpenSSL type, so the single Owned alias can free each kind of object through
// the matching free function.
struct Free {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
    void operator()(OSSL_PARAM_BLD *builder) const { OSSL_PARAM_BLD_free(builder); }
    void operator()(OSSL_PARAM *params) const { OSSL_PARAM_free(params); }
};
template <typename T> using Owned = std::unique_ptr<T, Free>;

// The reasons OpenSSL queued on this thread, oldest first; the queue is left empty.
QString takeLibraryErrors() {
    QString reasons;
    while (const unsigned long code = ERR_get_error()) {
        // ERR_error_string_n truncates a reason longer than the buffer instead of overrunning it.
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        if (!reasons.isEmpty())
            reasons += QStringLiteral("; ");
        reasons += QString::fromLatin1(text);
    }
    return reasons;
}

// The error queue is drained even when detail is null, so nothing stale is left for later calls on
// this thread.
P256Verdict fail(P256Verdict verdict, QString *detail) {
    const QString reasons = takeLibraryErrors();
    if (detail)
        *detail = reasons;
    return verdict;
}

// Importing the point checks that it lies on the curve; the public-key check also
// refuses the point at infinity and points outside the group.
Owned<EVP_PKEY> p256PublicKey(const QByteArray &publicPoint) {
    Owned<OSSL_PARAM_BLD> builder(OSSL_PARAM_BLD_new());
    if (!builder ||
        !OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) ||
        !OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, publicPoint.constData(),
                                          size_t(publicPoint.size())))
        return nullptr;
    // params must stay alive until fromdata has copied it into the key, which it does within this
    // function.
    Owned<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(builder.get()));
    Owned<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY *raw = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return nullptr;
    Owned<EVP_PKEY> key(raw);
    Owned<EVP_PKEY_CTX> check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1)
        return nullptr;
    return key;
}

} // namespace

P256Verdict verifyP256SHA256(const QByteArray &publicPoint, const QByteArray &message,
                             const QByteArray &signature, QString *detail) {
    // Clears reasons left by earlier calls, so detail reports only this verification.
    ERR_clear_error();
    const Owned<EVP_PKEY> key = p256PublicKey(publicPoint);
    if (!key)
        return fail(P256Verdict::KeyUnusable, detail);
    Owned<EVP_MD_CTX> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return fail(P256Verdict::KeyUnusable, detail);
    // Expects the DER-encoded ECDSA signature that OpenSSL uses. Any result other than 1,
    // including a malformed signature or an internal error, is reported as SignatureMismatch.
    const int result = EVP_DigestVerify(
        context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
        size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
        size_t(message.size()));
    if (result != 1)
        return fail(P256Verdict::SignatureMismatch, detail);
    // On success detail is emptied, so a caller reusing the string never sees old reasons.
    if (detail)
        detail->clear();
    return P256Verdict::Verified;
}

} // namespace platform::signatures
