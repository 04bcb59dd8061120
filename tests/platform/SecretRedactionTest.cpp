#include "platform/SecretRedaction.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

using namespace platform;

namespace {

const QString kKey = QStringLiteral("Qm7vX2pL9zTr4wBd");
// A key that holds the first one, as a provider's longer key may hold a shorter one.
const QString kLongerKey = kKey + QStringLiteral("-eu-Zx81");

class SecretRedactionTest : public testing::Test {
protected:
    void SetUp() override { forgetSecretsForTesting(); }
    void TearDown() override { forgetSecretsForTesting(); }
};

TEST_F(SecretRedactionTest, ARememberedKeyIsReplacedWhereverItAppears) {
    rememberSecret(kKey);
    rememberSecret(kLongerKey);
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"HTTP 401: credential " + kKey + " was rejected", "HTTP 401: credential [REDACTED] was rejected"},
        {kKey, "[REDACTED]"},
        // Glued to other text, twice, and across lines.
        {"x" + kKey + "," + kKey + "y", "x[REDACTED],[REDACTED]y"},
        {"a\n" + kKey + "\nb", "a\n[REDACTED]\nb"},
        // The longer key goes whole, not as a mark followed by its tail.
        {"key " + kLongerKey + ".", "key [REDACTED]."},
        // Another case or a part is not the key.
        {kKey.toLower(), kKey.toLower()},
        {kKey.left(12), kKey.left(12)},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(redactSecrets(c.text), c.expected);
    }
    EXPECT_TRUE(redactSecrets(QString()).isNull());
}

// An empty key would put a mark between every two characters, a short one would cut
// ordinary words apart; surrounding white space is not part of a key.
TEST_F(SecretRedactionTest, OnlyKeysOfTheShortestLengthOrLongerAreRemembered) {
    const QString text = QStringLiteral("none of the abcdefg parts, 12345678 ok");
    rememberSecret(QString());
    rememberSecret(QStringLiteral(""));
    rememberSecret(QStringLiteral("   \n"));
    rememberSecret(QStringLiteral("none"));
    rememberSecret(QStringLiteral("abcdefg"));
    EXPECT_EQ(redactSecrets(text), text);

    rememberSecret(QStringLiteral("  12345678\n"));
    EXPECT_EQ(redactSecrets(text), QStringLiteral("none of the abcdefg parts, [REDACTED] ok"));
}

TEST_F(SecretRedactionTest, EveryTextInsideAValueIsRedactedAndNothingElseChanges) {
    rememberSecret(kKey);
    const QVariantMap value{
        {"error", "rejected " + kKey},
        {"status", 401},
        {"retried", true},
        {"attempts", QVariantList{QVariantMap{{"detail", kKey}}, 2.5, QStringList{"ok", "k=" + kKey}}},
    };
    const QVariantMap expected{
        {"error", "rejected [REDACTED]"},
        {"status", 401},
        {"retried", true},
        {"attempts",
         QVariantList{QVariantMap{{"detail", "[REDACTED]"}}, 2.5, QStringList{"ok", "k=[REDACTED]"}}},
    };
    EXPECT_EQ(redactSecrets(QVariant(value)), QVariant(expected));
    EXPECT_EQ(redactSecrets(QVariant(7)), QVariant(7));
}

// A file written by an earlier version is redacted as bytes: the keys go, the longer one
// whole, and every other byte stays, even one that is not UTF-8.
TEST_F(SecretRedactionTest, KeysAreReplacedInBytesAndEveryOtherByteIsKept) {
    const QString wideKey = QStringLiteral("密钥-Hk29xPq4");
    rememberSecret(kKey);
    rememberSecret(kLongerKey);
    rememberSecret(wideKey);
    const QByteArray bytes = "{\"k\":\"" + kLongerKey.toUtf8() + "\"}\n\xff\xfe " + kKey.toUtf8() + " " +
                             wideKey.toUtf8() + "\r\n";
    EXPECT_EQ(redactSecretsInUtf8(bytes),
              QByteArray("{\"k\":\"[REDACTED]\"}\n\xff\xfe [REDACTED] [REDACTED]\r\n"));
    EXPECT_EQ(redactSecretsInUtf8("\xffno key\x80"), QByteArray("\xffno key\x80"));
}

} // namespace
