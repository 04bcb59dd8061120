/*
 * Drives LXSecureStore against an in-memory keychain that can be locked, made to fail for one
 * operation, and inspected for its stored bytes and the number of unlock prompts shown. The tests
 * cover the round trip of text as UTF-8 and the redaction of every secret read or saved. They also
 * check that reads never prompt, while writes and removals may prompt and fail if the keyring
 * stays locked. Failures become errors carrying the keychain status and a message prefixed by the
 * operation, and text that cannot be encoded or decoded as UTF-8 is refused both ways.
 */
#include "settings/LXSecureStore.h"

#include "platform/SecretRedaction.h"
#include "support/InMemoryKeychain.h"

#include <gtest/gtest.h>

using platform::InMemoryKeychain;

namespace {

const QString kService = QStringLiteral("com.quolmar.brindlecove.membership.v1");
const QString kAccount = QStringLiteral("membership-access-token");

class SecureStoreTest : public testing::Test {
protected:
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    // store is declared after keychain because members are built in declaration order, so the
    // keychain already exists when the store receives it.
    LXSecureStore store{kService, keychain};

    // Reads the raw bytes under the fixture's service and account directly from the keychain,
    // bypassing the store, and returns nullopt when there is no item.
    std::optional<QByteArray> stored() const { return keychain->item(kService, kAccount); }
};

TEST_F(SecureStoreTest, WritesReadsReplacesAndRemovesAnItem) {
    platform::Error error;
    // A missing item reads as a null string and leaves the error's domain empty.
    EXPECT_TRUE(store.stringForAccount(kAccount, &error).isNull());
    EXPECT_TRUE(error.domain.isEmpty()) << "a missing item is not an error";

    ASSERT_TRUE(store.setStringForAccount(QStringLiteral("令牌-1"), kAccount, &error));
    EXPECT_EQ(stored(), QStringLiteral("令牌-1").toUtf8()) << "stored as plain UTF-8 bytes";
    ASSERT_TRUE(store.setStringForAccount(QStringLiteral("token-2"), kAccount, &error));
    EXPECT_EQ(store.stringForAccount(kAccount, &error), QStringLiteral("token-2"));

    ASSERT_TRUE(store.setStringForAccount(QStringLiteral(""), kAccount, &error));
    const QString empty = store.stringForAccount(kAccount, &error);
    EXPECT_TRUE(empty.isEmpty() && !empty.isNull()) << "an empty secret is not an absent one";

    EXPECT_TRUE(store.removeAccount(kAccount, &error));
    EXPECT_FALSE(stored());
    // A second removal succeeds here, although the keychain itself would report
    // KeychainItemNotFound.
    EXPECT_TRUE(store.removeAccount(kAccount, &error)) << "removing what is not there succeeds";
    EXPECT_TRUE(error.domain.isEmpty());
}

// The account's tokens are redacted from stored texts as soon as they are read or saved,
// and stay so after they are replaced.
TEST_F(SecureStoreTest, EverySecretReadOrSavedIsRedactedFromThenOn) {
    // Clears the global set of known secrets first, so secrets learned by earlier tests cannot
    // redact held too early. The call at the end of the test does the same for later tests.
    platform::forgetSecretsForTesting();
    const QString refresh = QStringLiteral("membership-refresh-token");
    keychain->setItem(kService, kAccount, "acc-3Gh7Lm2Q");
    keychain->setItem(kService, refresh, "ref-8Pw1Zc4T");
    const QString held = QStringLiteral("acc-3Gh7Lm2Q ref-8Pw1Zc4T new-6Yt9Rb5K");
    // Before any read or save, none of the three tokens is known, so redaction returns held
    // unchanged.
    EXPECT_EQ(platform::redactSecrets(held), held);

    EXPECT_EQ(store.stringForAccount(kAccount), QStringLiteral("acc-3Gh7Lm2Q"));
    EXPECT_EQ(store.answeredStringForAccount(refresh), QStringLiteral("ref-8Pw1Zc4T"));
    ASSERT_TRUE(store.setStringForAccount(QStringLiteral("new-6Yt9Rb5K"), kAccount));
    // Each token was learned by a different route: stringForAccount, answeredStringForAccount and
    // setStringForAccount. All three are now replaced.
    EXPECT_EQ(platform::redactSecrets(held), QStringLiteral("[REDACTED] [REDACTED] [REDACTED]"));
    platform::forgetSecretsForTesting();
}

TEST_F(SecureStoreTest, LockedKeyringReadsAsNoItemWithoutPrompting) {
    keychain->setItem(kService, kAccount, "secret");
    // promptUnlocks set to true means a prompt, if shown, would succeed, yet the read must still
    // not show one.
    keychain->setLocked(true, /*promptUnlocks=*/true);

    platform::Error error;
    EXPECT_FALSE(store.dataForAccount(kAccount, &error));
    EXPECT_TRUE(error.domain.isEmpty());
    // Zero prompts shows that a read never asks for interaction, even when a prompt would unlock
    // the keyring.
    EXPECT_EQ(keychain->promptsShown(), 0);
}

TEST_F(SecureStoreTest, WriteMayUnlockThroughThePrompt) {
    keychain->setItem(kService, kAccount, "old");
    keychain->setLocked(true, /*promptUnlocks=*/true);
    ASSERT_TRUE(store.setStringForAccount(QStringLiteral("new"), kAccount));
    EXPECT_EQ(stored(), QByteArray("new"));
    // A write may prompt: the single prompt unlocks the keyring and the new value replaces the old
    // one.
    EXPECT_EQ(keychain->promptsShown(), 1);
}

// A keyring that stays locked must neither lose the old secret on a write nor let a
// sign-out believe the tokens are gone.
TEST_F(SecureStoreTest, KeyringThatStaysLockedFailsWritesAndRemovalsAndKeepsTheItem) {
    keychain->setItem(kService, kAccount, "old");
    keychain->setLocked(true, /*promptUnlocks=*/false);

    platform::Error writeError;
    EXPECT_FALSE(store.setStringForAccount(QStringLiteral("new"), kAccount, &writeError));
    // A refused unlock surfaces as the store's own error domain, with the KeychainUserCanceled
    // code and a message starting with the save-failure prefix.
    EXPECT_EQ(writeError.domain, LXSecureStoreErrorDomain);
    EXPECT_EQ(writeError.code, platform::KeychainUserCanceled);
    EXPECT_TRUE(writeError.message.startsWith(QStringLiteral("保存 Keychain 数据失败：")))
        << writeError.message.toStdString();

    platform::Error removeError;
    EXPECT_FALSE(store.removeAccount(kAccount, &removeError));
    EXPECT_EQ(removeError.code, platform::KeychainUserCanceled);
    EXPECT_TRUE(removeError.message.startsWith(QStringLiteral("删除 Keychain 数据失败：")));

    // Neither the failed write nor the failed removal touched the stored item.
    EXPECT_EQ(stored(), QByteArray("old"));
}

TEST_F(SecureStoreTest, OtherKeychainFailuresCarryTheirStatusAndOperation) {
    struct Case {
        InMemoryKeychain::Operation operation;
        int status;
        QString message;
    };
    // For the third case, the store has no text for status 4242, so the message after the removal
    // prefix is the bare number.
    const Case cases[] = {
        {InMemoryKeychain::Operation::Read, platform::KeychainNotAvailable,
         QStringLiteral("读取 Keychain 数据失败：No Secret Service is available.")},
        {InMemoryKeychain::Operation::Write, platform::KeychainInternalError,
         QStringLiteral("保存 Keychain 数据失败：The Secret Service reported an internal error.")},
        {InMemoryKeychain::Operation::Remove, 4242, QStringLiteral("删除 Keychain 数据失败：4242")},
    };
    for (const Case &c : cases) {
        InMemoryKeychain failing;
        failing.setItem(kService, kAccount, "kept");
        failing.setFailure(c.operation, c.status);
        // The no-op deleter lets the stack keychain be shared with the store without the
        // shared_ptr freeing it. failingStore is declared after failing, so it is destroyed first.
        LXSecureStore failingStore(kService, std::shared_ptr<platform::Keychain>(&failing, [](auto *) {}));
        platform::Error error;
        switch (c.operation) {
        case InMemoryKeychain::Operation::Read:
            EXPECT_FALSE(failingStore.dataForAccount(kAccount, &error));
            break;
        case InMemoryKeychain::Operation::Write:
            EXPECT_FALSE(failingStore.setDataForAccount("new", kAccount, &error));
            break;
        case InMemoryKeychain::Operation::Remove:
            EXPECT_FALSE(failingStore.removeAccount(kAccount, &error));
            break;
        }
        // Each failure keeps the keychain's status as the error code and leaves the kept item as
        // it was.
        EXPECT_EQ(error.code, c.status);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(failing.item(kService, kAccount), QByteArray("kept"));
    }
}

TEST_F(SecureStoreTest, TextReadsBackExactlyAsStored) {
    // These texts cover a leading and a trailing byte-order mark, an embedded zero character, and
    // a character outside the Basic Multilingual Plane. Each must be stored as its exact UTF-8 and
    // read back unchanged, so no mark may be stripped and no zero may end the text.
    const QString texts[] = {
        QStringLiteral("\uFEFFtoken"), // a leading byte-order mark is part of the secret
        QStringLiteral("token\uFEFF"),
        QString::fromUtf16(u"a\0b", 3),
        QString::fromUcs4(U"\U0001F511-令牌", 4),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(store.setStringForAccount(text, kAccount));
        EXPECT_EQ(stored(), text.toUtf8());
        EXPECT_EQ(store.stringForAccount(kAccount), text);
    }
}

TEST_F(SecureStoreTest, TextThatIsNotUtf8FailsBothWays) {
    // The bytes 0xff 0xfe are not valid UTF-8, so the read gives a null string and a
    // KeychainDecode error instead of any partial text.
    keychain->setItem(kService, kAccount, QByteArray("\xff\xfe", 2));
    platform::Error readError;
    EXPECT_TRUE(store.stringForAccount(kAccount, &readError).isNull());
    EXPECT_EQ(readError.code, platform::KeychainDecode);
    EXPECT_EQ(readError.message, QStringLiteral("Keychain 数据不是有效的 UTF-8 文本。"));

    keychain->setItem(kService, kAccount, "kept");
    // A null string and a lone high surrogate both fail to encode. Both are refused with
    // KeychainParam before anything is written, as the unchanged kept item shows.
    for (const QString &text : {QString(), QString(QChar(0xD800))}) {
        platform::Error writeError;
        EXPECT_FALSE(store.setStringForAccount(text, kAccount, &writeError));
        EXPECT_EQ(writeError.code, platform::KeychainParam);
        EXPECT_EQ(writeError.message, QStringLiteral("无法编码要保存的 Keychain 文本。"));
    }
    EXPECT_EQ(stored(), QByteArray("kept"));
}

} // namespace
