/*
 * Tests the verification of signed envelopes: base64url decoding of JSON values, the authorization
 * error type, and LXSignedPayloadVerifier. The verifier takes an uncompressed P-256 public point
 * and returns the signed JSON object of an envelope, or fills in an error. TestSigningKey signs
 * raw bytes and wraps them in an envelope with algorithm, payload and signature members. The cases
 * damage one member or the key at a time. The algorithm is checked before the key, and each
 * damaged envelope reports the first check it fails.
 */
#include "app/LXSignedPayloadVerifier.h"
#include "fakes/TestSigningKey.h"
#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

using fakes::base64URL;
using fakes::TestSigningKey;

// The signed JSON object used throughout; the keys sign these raw bytes, not their base64 form.
const QByteArray kPayload = R"({"force_update":true,"message":"请更新","latest_version":"2.0.0"})";

TEST(Base64URLDecodeTest, DecodesTheURLSafeAlphabetWithOrWithoutPaddingAndRefusesTheRest) {
    struct Case {
        QJsonValue input;
        std::optional<QByteArray> bytes;
    };
    // Both alphabets and optional padding are accepted; for example, "QUI" has 3 characters, 18
    // bits, which decode to the 2 bytes "AB". Whitespace, padding in the middle, characters
    // outside both alphabets, the empty string and any JSON value that is not a string are
    // refused.
    const Case cases[] = {
        {QStringLiteral("QUJD"), QByteArray("ABC")},
        {QStringLiteral("QUI"), QByteArray("AB")},
        {QStringLiteral("QQ"), QByteArray("A")},
        {QStringLiteral("QQ=="), QByteArray("A")},
        {QStringLiteral("-_8"), QByteArray("\xfb\xff")},
        {QStringLiteral("+/8="), QByteArray("\xfb\xff")},
        // 4n+1 characters: no padding completes them.
        {QStringLiteral("QUJDR"), std::nullopt},
        {QStringLiteral("Q"), std::nullopt},
        {QStringLiteral("QU JD"), std::nullopt},
        {QStringLiteral("QUJD\n"), std::nullopt},
        {QStringLiteral("QU*D"), std::nullopt},
        {QStringLiteral("Q=Q="), std::nullopt},
        {QStringLiteral("QUJ€"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QJsonValue(), std::nullopt},
        {QJsonValue(42), std::nullopt},
        {QJsonArray{QStringLiteral("QUJD")}, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto decoded = LXBase64URLDecode(c.input);
        // QJsonDocument cannot hold a bare value such as null or 42, so the failing input is
        // printed inside a one-element array.
        EXPECT_EQ(decoded, c.bytes) << QJsonDocument(QJsonArray{c.input}).toJson().constData();
    }
}

TEST(AuthorizationErrorTest, CarriesItsDomainAndFallsBackToTheGenericMessage) {
    // Code 1005 without a message gives the generic text; an explicit message replaces it, as the
    // 1001 call shows.
    const platform::Error error = LXAuthorizationError(1005);
    EXPECT_EQ(error.domain, "com.quolmar.brindlecove.authorization");
    EXPECT_EQ(error.code, 1005);
    EXPECT_EQ(error.message, "授权数据无效。");
    EXPECT_EQ(LXAuthorizationError(1001, QStringLiteral("x")).message, "x");
}

class SignedPayloadVerifierTest : public testing::Test {
protected:
    TestSigningKey serviceKey;
    // Built from the service key's point, so every envelope that key signs should verify.
    LXSignedPayloadVerifier verifier{serviceKey.publicPoint()};
};

TEST_F(SignedPayloadVerifierTest, AcceptsThePayloadTheServiceSigned) {
    platform::Error error;
    const auto payload = verifier.verifiedPayloadForEnvelope(serviceKey.envelope(kPayload), &error);
    ASSERT_TRUE(payload) << error.description().toStdString();
    EXPECT_EQ(payload->value("force_update"), true);
    EXPECT_EQ(payload->value("message"), "请更新");
    EXPECT_EQ(verifier.publicKeyData(), serviceKey.publicPoint());
}

TEST_F(SignedPayloadVerifierTest, AcceptsPaddedBase64) {
    QJsonObject envelope = serviceKey.envelope(kPayload);
    // Qt's url-safe encoding pads by default, and the signature uses the standard alphabet with
    // padding, so the verifier must accept both forms.
    envelope["payload"] = QString::fromLatin1(kPayload.toBase64(QByteArray::Base64UrlEncoding));
    envelope["signature"] = QString::fromLatin1(serviceKey.sign(kPayload).toBase64());
    platform::Error error;
    EXPECT_TRUE(verifier.verifiedPayloadForEnvelope(envelope, &error)) << error.description().toStdString();
}

// Each envelope is refused with the first failure in the order the checks run.
TEST_F(SignedPayloadVerifierTest, RefusesEveryDamagedEnvelopeWithItsCode) {
    const QJsonObject good = serviceKey.envelope(kPayload);
    // Copies the good envelope with one member replaced, or removed when the value is undefined.
    const auto with = [&](const char *member, const QJsonValue &value) {
        QJsonObject changed = good;
        if (value.isUndefined())
            changed.remove(QLatin1String(member));
        else
            changed[QLatin1String(member)] = value;
        return changed;
    };
    TestSigningKey otherKey;
    QByteArray tampered = kPayload;
    // Flipping the one flag keeps the payload decodable and parseable, so only the signature check
    // can refuse it.
    tampered.replace("true", "false");
    const QByteArray signature = serviceKey.sign(kPayload);
    QByteArray longerDER = signature;
    // One byte after a valid DER signature must be refused rather than ignored.
    longerDER.append('\0');
    const QByteArray notJSON = "force_update=true";
    const QByteArray array = "[true]";

    struct Case {
        const char *name;
        QJsonValue envelope;
        qint64 code;
    };
    // Algorithm failures give 1001, undecodable payload or signature 1003, signature mismatch
    // 1005, and a signed non-object 1006. The algorithm name must match exactly, including case.
    // The 4n+1 payload is the base64url of a length divisible by 3 (4n characters) plus one "A". A
    // signature over the base64 text instead of the raw bytes also fails.
    const Case cases[] = {
        {"not an object", QJsonArray{good}, 1001},
        {"no algorithm", with("algorithm", QJsonValue::Undefined), 1001},
        {"another algorithm", with("algorithm", QStringLiteral("ECDSA_P384_SHA384")), 1001},
        {"algorithm in lower case", with("algorithm", QStringLiteral("ecdsa_p256_sha256")), 1001},
        {"no payload", with("payload", QJsonValue::Undefined), 1003},
        {"empty payload", with("payload", QStringLiteral("")), 1003},
        {"payload not a string", with("payload", 7), 1003},
        {"payload of 4n+1 characters",
         with("payload", QString::fromLatin1(base64URL(kPayload.left(kPayload.size() / 3 * 3)) + "A")), 1003},
        {"signature outside the alphabet", with("signature", QStringLiteral("MEUC*")), 1003},
        {"no signature", with("signature", QJsonValue::Undefined), 1003},
        {"tampered payload", with("payload", QString::fromLatin1(base64URL(tampered))), 1005},
        {"another key's signature",
         with("signature", QString::fromLatin1(base64URL(otherKey.sign(kPayload)))), 1005},
        {"signature cut short", with("signature", QString::fromLatin1(base64URL(signature.left(20)))), 1005},
        {"signature with a trailing byte", with("signature", QString::fromLatin1(base64URL(longerDER))),
         1005},
        {"signature over the base64 text",
         with("signature", QString::fromLatin1(base64URL(serviceKey.sign(base64URL(kPayload))))), 1005},
        {"signed array", serviceKey.envelope(array), 1006},
    };
    for (const Case &c : cases) {
        platform::Error error;
        EXPECT_FALSE(verifier.verifiedPayloadForEnvelope(c.envelope, &error)) << c.name;
        EXPECT_EQ(error.domain, LXAuthorizationErrorDomain) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
    }

    platform::Error error;
    // Signed bytes that do not parse as JSON carry the JSON module's domain rather than the
    // authorization one.
    EXPECT_FALSE(verifier.verifiedPayloadForEnvelope(serviceKey.envelope(notJSON), &error));
    EXPECT_EQ(error.domain, platform::json::kErrorDomain) << "signed bytes that are not JSON";
}

TEST(SignedPayloadVerifierKeyTest, RefusesKeysThatAreNotUncompressedP256Points) {
    TestSigningKey p256;
    TestSigningKey p384("P-384");
    TestSigningKey secp256k1("secp256k1");
    QByteArray compressedPrefix = p256.publicPoint();
    // A first byte of 0x02 marks a compressed point while the length stays 65 bytes.
    compressedPrefix[0] = 0x02;
    QByteArray offCurve = p256.publicPoint();
    // Flipping the lowest bit of the last coordinate byte moves the point off the curve.
    offCurve[64] = char(offCurve[64] ^ 0x01);
    QByteArray zeroes(65, '\0');
    // A 65-byte point marked uncompressed, with both coordinates zero.
    zeroes[0] = 0x04;

    struct Case {
        const char *name;
        QByteArray key;
        const TestSigningKey &signer;
        qint64 code;
        const char *message;
    };
    // Shape failures (empty, 64 bytes, wrong prefix, a longer P-384 point) give 1002; a
    // well-shaped 65-byte point that cannot be loaded as P-256 gives 1004. Each envelope is signed
    // by the matching key, so only the key can fail.
    const Case cases[] = {
        {"no key", QByteArray(), p256, 1002, "授权公钥配置无效。"},
        {"64 bytes", p256.publicPoint().mid(1), p256, 1002, "授权公钥配置无效。"},
        {"not marked uncompressed", compressedPrefix, p256, 1002, "授权公钥配置无效。"},
        {"a P-384 key", p384.publicPoint(), p384, 1002, "授权公钥配置无效。"},
        {"a point of another 256-bit curve", secp256k1.publicPoint(), secp256k1, 1004, "无法加载授权公钥。"},
        {"a point off the curve", offCurve, p256, 1004, "无法加载授权公钥。"},
        {"zero coordinates", zeroes, p256, 1004, "无法加载授权公钥。"},
    };
    for (const Case &c : cases) {
        const LXSignedPayloadVerifier verifier(c.key);
        platform::Error error;
        EXPECT_FALSE(verifier.verifiedPayloadForEnvelope(c.signer.envelope(kPayload), &error)) << c.name;
        EXPECT_EQ(error.domain, LXAuthorizationErrorDomain) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_EQ(error.message, QString::fromUtf8(c.message)) << c.name;
    }
}

TEST(SignedPayloadVerifierKeyTest, ChecksTheAlgorithmBeforeTheKey) {
    const LXSignedPayloadVerifier verifier{QByteArray()};
    platform::Error error;
    // With an empty key and algorithm "none", the error is the algorithm's, which shows that the
    // key is looked at only after the algorithm passes.
    EXPECT_FALSE(verifier.verifiedPayloadForEnvelope(QJsonObject{{"algorithm", "none"}}, &error));
    EXPECT_EQ(error.code, 1001);
    EXPECT_EQ(error.message, "授权签名算法无效。");
}

} // namespace
