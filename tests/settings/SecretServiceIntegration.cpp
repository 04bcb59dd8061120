// Runs against a real Secret Service (see run-with-secret-service.sh).
#include "SecretServiceLock.h"

#include "platform/Keychain.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXProviderKeychainBackingStore.h"
#include "settings/LXSecureStore.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::KeychainInteraction;

namespace {

// These are the time limits handed to the Secret Service keychain. Both are well under the
// 20-second bound the last test places on an unanswered removal.
constexpr platform::SecretServiceTimeouts kTimeouts{10s, 5s};

// Builds the service name from the running test's name, so each test in this fixture keys its
// items under its own service and cannot see another test's leftovers.
QString testService() {
    return QStringLiteral("com.quolmar.brindlecove.integration.%1")
        .arg(QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
}

class SecretService : public testing::Test {
protected:
    // gtest builds a new fixture object per test, so every test gets a fresh keychain connection
    // and its own service.
    std::shared_ptr<platform::Keychain> keychain = platform::makeSecretServiceKeychain(kTimeouts);
    const QString service = testService();
};

TEST_F(SecretService, StoresReadsReplacesAndDeletesAnItem) {
    const QString account = QStringLiteral("account");
    EXPECT_EQ(keychain->read(service, account, KeychainInteraction::NotAllowed).status,
              platform::KeychainItemNotFound);

    // These ten bytes include a zero byte, 0xff and a newline. The round trip shows the keychain
    // keeps the data as raw bytes, without cutting at the zero or treating it as text.
    const QByteArray binary("\x00\xff secret\n", 10);
    ASSERT_TRUE(keychain->write(service, account, binary, KeychainInteraction::Allowed).succeeded());
    platform::KeychainResult read = keychain->read(service, account, KeychainInteraction::NotAllowed);
    ASSERT_TRUE(read.succeeded()) << read.message.toStdString();
    EXPECT_EQ(read.data, binary);

    ASSERT_TRUE(keychain->write(service, account, "replaced", KeychainInteraction::Allowed).succeeded());
    EXPECT_EQ(keychain->read(service, account, KeychainInteraction::Allowed).data, QByteArray("replaced"));

    EXPECT_TRUE(keychain->remove(service, account, KeychainInteraction::Allowed).succeeded());
    EXPECT_EQ(keychain->read(service, account, KeychainInteraction::NotAllowed).status,
              platform::KeychainItemNotFound);
    // At this level, a second removal of the same item reports KeychainItemNotFound.
    // LXSecureStore, by contrast, turns that status into success.
    EXPECT_EQ(keychain->remove(service, account, KeychainInteraction::Allowed).status,
              platform::KeychainItemNotFound);
}

// Items are told apart by both service and account: removing (service, a) leaves (other, a) with
// its value 3.
TEST_F(SecretService, KeysItemsByServiceAndAccount) {
    const QString other = service + QStringLiteral(".other");
    ASSERT_TRUE(keychain->write(service, QStringLiteral("a"), "1", KeychainInteraction::Allowed).succeeded());
    ASSERT_TRUE(keychain->write(service, QStringLiteral("b"), "2", KeychainInteraction::Allowed).succeeded());
    ASSERT_TRUE(keychain->write(other, QStringLiteral("a"), "3", KeychainInteraction::Allowed).succeeded());

    EXPECT_EQ(keychain->read(service, QStringLiteral("a"), KeychainInteraction::NotAllowed).data,
              QByteArray("1"));
    EXPECT_EQ(keychain->read(service, QStringLiteral("b"), KeychainInteraction::NotAllowed).data,
              QByteArray("2"));
    EXPECT_EQ(keychain->read(other, QStringLiteral("a"), KeychainInteraction::NotAllowed).data,
              QByteArray("3"));
    ASSERT_TRUE(keychain->remove(service, QStringLiteral("a"), KeychainInteraction::Allowed).succeeded());
    EXPECT_EQ(keychain->read(other, QStringLiteral("a"), KeychainInteraction::NotAllowed).data,
              QByteArray("3"));
}

TEST_F(SecretService, CredentialStoreKeepsKeysForTheNextProcess) {
    auto makeStore = [this] {
        return std::make_unique<LXCredentialStore>(
            std::make_shared<LXProviderKeychainBackingStore>(service, keychain),
            platform::Defaults::standard());
    };
    platform::Error error;
    ASSERT_TRUE(makeStore()->setCredentialForProvider(QStringLiteral("sk-live"), QStringLiteral("deepseek"),
                                                      LXProviderCredentialPurposeChat, &error))
        << error.description().toStdString();
    // The credential store keeps all its credentials in one keychain item under
    // LXCredentialStoreAccount. That item is a compact JSON object with a credentials map, a
    // tombstones list and a version number.
    EXPECT_EQ(
        keychain->read(service, LXCredentialStoreAccount, KeychainInteraction::NotAllowed).data,
        QByteArray(
            R"({"credentials":{"chatProvider.deepseek.apiKey":"sk-live"},"tombstones":[],"version":1})"));

    // A second store built on the same keychain stands for the next process. The first store was a
    // temporary, so the value can only come back from the keychain item.
    auto next = makeStore();
    EXPECT_EQ(next->credentialForProvider(QStringLiteral("deepseek"), LXProviderCredentialPurposeChat),
              QStringLiteral("sk-live"));
    // Removing the last credential deletes the whole keychain item rather than writing an empty
    // map, as the not-found read afterwards shows.
    ASSERT_TRUE(next->removeCredentialForKey(QStringLiteral("chatProvider.deepseek.apiKey"), &error));
    EXPECT_EQ(keychain->read(service, LXCredentialStoreAccount, KeychainInteraction::NotAllowed).status,
              platform::KeychainItemNotFound);
}

TEST_F(SecretService, SecureStoreKeepsTextsPerAccount) {
    const LXSecureStore store(service, keychain);
    platform::Error error;
    ASSERT_TRUE(
        store.setStringForAccount(QStringLiteral("设备-1"), QStringLiteral("membership-device-id"), &error))
        << error.description().toStdString();
    ASSERT_TRUE(
        store.setStringForAccount(QStringLiteral("tok"), QStringLiteral("membership-access-token"), &error));
    EXPECT_EQ(store.stringForAccount(QStringLiteral("membership-device-id"), &error),
              QStringLiteral("设备-1"));
    ASSERT_TRUE(store.setStringForAccount(QStringLiteral(""), QStringLiteral("membership-device-id"), &error))
        << error.description().toStdString();
    // An empty secret is kept as an item and reads back as an empty, non-null QString. A removed
    // item reads back as a null one.
    const QString empty = store.stringForAccount(QStringLiteral("membership-device-id"), &error);
    EXPECT_TRUE(empty.isEmpty() && !empty.isNull()) << "an empty secret is stored, not dropped";
    EXPECT_TRUE(store.removeAccount(QStringLiteral("membership-access-token"), &error));
    EXPECT_TRUE(store.stringForAccount(QStringLiteral("membership-access-token"), &error).isNull());
    EXPECT_TRUE(error.domain.isEmpty());
    // The keyring answered: there is no such item.
    const std::optional<QString> answered =
        store.answeredStringForAccount(QStringLiteral("membership-access-token"));
    // An engaged optional holding a null string means the keyring answered and had no such item.
    // This differs from an empty optional, which means no answer was given.
    ASSERT_TRUE(answered);
    EXPECT_TRUE(answered->isNull());
}

// Locking cannot be undone here without a person at the unlock prompt, so these run in a
// Secret Service of their own.
TEST_F(SecretService, LockedCollectionIsReadWithoutAPrompt) {
    const QString account = QStringLiteral("membership-refresh-token");
    ASSERT_TRUE(keychain->write(service, account, "refresh", KeychainInteraction::Allowed).succeeded());
    std::string problem;
    // The default collection is locked through libsecret directly, outside the keychain under
    // test.
    ASSERT_TRUE(lockDefaultSecretCollection(problem)) << problem;

    QElapsedTimer clock;
    clock.start();
    // With interaction not allowed, a read from the locked collection returns
    // KeychainInteractionNotAllowed at once instead of waiting for an unlock prompt.
    EXPECT_EQ(keychain->read(service, account, KeychainInteraction::NotAllowed).status,
              platform::KeychainInteractionNotAllowed);
    platform::Error error;
    // LXSecureStore maps that status two ways. dataForAccount gives no data and no error, while
    // answeredStringForAccount gives an empty optional, so callers can still tell a locked keyring
    // from a missing item.
    EXPECT_FALSE(LXSecureStore(service, keychain).dataForAccount(account, &error));
    EXPECT_TRUE(error.domain.isEmpty()) << "a locked keyring reads as no item";
    EXPECT_FALSE(LXSecureStore(service, keychain).answeredStringForAccount(account))
        << "a locked keyring does not say the item is missing";
    EXPECT_LT(clock.elapsed(), 5000) << "no prompt was waited for";

    // Where the prompt may show but nobody answers it, the time limit ends the wait and
    // the removal is reported as not done.
    clock.restart();
    EXPECT_FALSE(LXSecureStore(service, keychain).removeAccount(account, &error));
    // Removal allows interaction, so the call may sit on a prompt until the keychain's time limits
    // end it. The 20000 ms bound checks that the wait does end.
    EXPECT_LT(clock.elapsed(), 20000);
}

} // namespace
