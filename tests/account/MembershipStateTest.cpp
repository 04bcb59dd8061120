/*
 * Tests the state the client loads, derives and stores: the device identifier in the keychain,
 * sign-in restored only when both tokens and the email exist, behaviour when the keyring cannot be
 * read, token redaction, the state snapshot, member mode, URL building and base-address checks,
 * all-or-nothing token storage, membership parsing, and reading the account from a settings
 * observer. The client reads the keychain and defaults when it is made. So each case sets them up
 * first, often with a fresh InMemoryKeychain, and only then calls makeClient.
 */
#include "AccountFixture.h"

#include "account/LXMembershipServiceURL.h"
#include "platform/SecretRedaction.h"

#include <QJsonArray>

namespace {

using State = AccountTest;

// A stored identifier of 16 characters is kept. One of 15 characters, or none, is replaced by a
// new lowercase 40-character identifier with the lxm_ prefix, which is written back to the
// keychain.
TEST_F(State, StoredDeviceIdentifierIsKeptFromSixteenCharactersAndReplacedBelow) {
    struct Case {
        QString stored;
        bool kept;
    };
    for (const Case &c : {Case{QStringLiteral("lxm_0123456789ab"), true},
                          Case{QStringLiteral("lxm_0123456789a"), false}, Case{QString(), false}}) {
        // A fresh keychain per case keeps one case's identifier from being seen by the next.
        keychain = std::make_shared<platform::InMemoryKeychain>();
        if (!c.stored.isNull())
            storeItem(QStringLiteral("membership-device-id"), c.stored);
        const auto client = makeClient();
        const QString identifier = client->deviceIdentifier();
        if (c.kept) {
            EXPECT_EQ(identifier, c.stored);
        } else {
            EXPECT_TRUE(identifier.startsWith(QLatin1String("lxm_"))) << identifier.toStdString();
            EXPECT_EQ(identifier.size(), 40);
            EXPECT_EQ(identifier, identifier.toLower());
            EXPECT_EQ(item(QStringLiteral("membership-device-id")), identifier.toUtf8());
        }
    }
}

// If the keychain refuses the write, the client still has an identifier for this run.
TEST_F(State, DeviceIdentifierServesTheRunWhenTheKeyringRefusesIt) {
    keychain->setFailure(platform::InMemoryKeychain::Operation::Write, platform::KeychainNotAvailable);
    const auto client = makeClient();
    EXPECT_TRUE(client->deviceIdentifier().startsWith(QLatin1String("lxm_")));
}

// The tokens are credentials and vanish from every stored text; the device identifier kept
// beside them is no secret and stays readable in logs and exports, whether it was read at
// launch or made and saved then.
TEST_F(State, OnlyTheTokensAreRedactedNotTheDeviceIdentifier) {
    // Checked both with a stored identifier and with one created at launch.
    // forgetSecretsForTesting clears what redactSecrets has registered, so each pass starts from
    // only what its own client registers.
    for (const bool stored : {true, false}) {
        platform::forgetSecretsForTesting();
        keychain = std::make_shared<platform::InMemoryKeychain>();
        if (stored)
            storeItem(QStringLiteral("membership-device-id"), QStringLiteral("lxm_0123456789abcdef"));
        storeSignIn();
        const auto client = makeClient();
        ASSERT_TRUE(client->isLoggedIn());
        const QString device = client->deviceIdentifier();
        EXPECT_EQ(platform::redactSecrets(device + QStringLiteral(" access-1 refresh-1")),
                  device + QStringLiteral(" [REDACTED] [REDACTED]"))
            << "stored: " << stored;
    }
    platform::forgetSecretsForTesting();
}

// With both tokens and the email stored, the client loads signed in. It restores member mode and
// the stored status, and loading announces no state change.
TEST_F(State, SignedInOnlyWithBothTokensAndTheEmail) {
    storeSignIn();
    defaults().set(QStringLiteral("brindlecoveActiveMode"), QStringLiteral("member"));
    defaults().set(QStringLiteral("membershipStatus"), QStringLiteral("active"));
    const auto client = makeClient();
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_EQ(client->email(), kEmail);
    EXPECT_EQ(client->activeMode(), 1);
    EXPECT_EQ(client->membershipStatus(), QStringLiteral("active"));
    EXPECT_EQ(stateChanges, 0);
}

// Any one of the three missing: signed out, free mode, and what was left of the sign-in is
// removed so that no later request can carry the orphaned token.
TEST_F(State, HalfPresentSignInIsClearedAtLoad) {
    const QStringList parts{QStringLiteral("membership-access-token"),
                            QStringLiteral("membership-refresh-token"), QStringLiteral("membershipEmail")};
    for (const QString &missing : parts) {
        keychain = std::make_shared<platform::InMemoryKeychain>();
        // The email left in defaults by the previous iteration is removed, so each case starts the
        // same.
        defaults().remove(QStringLiteral("membershipEmail"));
        storeSignIn();
        defaults().set(QStringLiteral("brindlecoveActiveMode"), QStringLiteral("member"));
        if (missing == QLatin1String("membershipEmail"))
            defaults().remove(missing);
        else
            keychain->setItem(LXMembershipKeychainService, missing, {});
        const auto client = makeClient();
        EXPECT_FALSE(client->isLoggedIn()) << missing.toStdString();
        EXPECT_EQ(client->activeMode(), 0);
        EXPECT_EQ(defaults().string(QStringLiteral("brindlecoveActiveMode")), QStringLiteral("free"));
        EXPECT_FALSE(item(QStringLiteral("membership-access-token")));
        EXPECT_FALSE(item(QStringLiteral("membership-refresh-token")));
        EXPECT_FALSE(defaults().hasStoredValue(QStringLiteral("membershipEmail")));

        // After the cleanup, a request must go out without an Authorization header.
        Outcome outcome;
        client->refreshMembership(into(outcome));
        wait(outcome);
        EXPECT_FALSE(service.requests().back().hasHeader("Authorization")) << missing.toStdString();
    }
}

// A keyring that cannot answer at launch (an autostart before the user unlocked it, no
// Secret Service yet) leaves the run signed out and everything stored; the next launch that
// can read the keyring is signed in again, in the mode it had.
TEST_F(State, AKeyringThatCannotAnswerAtLaunchKeepsTheSignInForTheNextLaunch) {
    // Two ways the keyring cannot answer: locked, or every read failing with KeychainNotAvailable.
    const std::function<void(platform::InMemoryKeychain &, bool)> unreadable[] = {
        [](platform::InMemoryKeychain &k, bool on) { k.setLocked(on); },
        [](platform::InMemoryKeychain &k, bool on) {
            k.setFailure(platform::InMemoryKeychain::Operation::Read,
                         on ? std::optional<int>(platform::KeychainNotAvailable) : std::nullopt);
        },
    };
    for (const auto &setUnreadable : unreadable) {
        keychain = std::make_shared<platform::InMemoryKeychain>();
        storeSignIn();
        storeItem(QStringLiteral("membership-device-id"), QStringLiteral("lxm_0123456789abcdef"));
        defaults().set(QStringLiteral("brindlecoveActiveMode"), QStringLiteral("member"));
        defaults().set(QStringLiteral("membershipStatus"), QStringLiteral("active"));
        defaults().set(QStringLiteral("membershipExpiresAt"), QStringLiteral("2027-01-01"));
        setUnreadable(*keychain, true);

        // While the keyring is unreadable, the client runs signed out in free mode. It shows no
        // prompt and changes nothing stored, so tokens, identifier, email, status, expiry and mode
        // all survive.
        const auto blind = makeClient();
        EXPECT_FALSE(blind->isLoggedIn());
        EXPECT_EQ(blind->activeMode(), 0);
        EXPECT_EQ(blind->stateDictionary().value("membershipStatus"), QStringLiteral("logged_out"));
        EXPECT_EQ(blind->stateDictionary().value("email"), QStringLiteral(""));
        EXPECT_EQ(keychain->promptsShown(), 0);
        EXPECT_EQ(item(QStringLiteral("membership-access-token")), service.accessToken().toUtf8());
        EXPECT_EQ(item(QStringLiteral("membership-refresh-token")), QByteArray("refresh-1"));
        EXPECT_EQ(item(QStringLiteral("membership-device-id")), QByteArray("lxm_0123456789abcdef"));
        EXPECT_EQ(defaults().string(QStringLiteral("membershipEmail")), kEmail);
        EXPECT_EQ(defaults().string(QStringLiteral("membershipStatus")), QStringLiteral("active"));
        EXPECT_EQ(defaults().string(QStringLiteral("membershipExpiresAt")), QStringLiteral("2027-01-01"));
        EXPECT_EQ(defaults().string(QStringLiteral("brindlecoveActiveMode")), QStringLiteral("member"));

        // Once reads work again, a new client restores the sign-in, member mode and the same
        // device identifier.
        setUnreadable(*keychain, false);
        const auto next = makeClient();
        EXPECT_TRUE(next->isLoggedIn());
        EXPECT_EQ(next->activeMode(), 1);
        EXPECT_EQ(next->email(), kEmail);
        EXPECT_EQ(next->deviceIdentifier(), QStringLiteral("lxm_0123456789abcdef"));
    }
}

// A signed-out snapshot always has its eight keys. Text fields are empty (email is an empty,
// non-null string), and devices and usage are empty collections.
TEST_F(State, SnapshotHasEightKeysWithEmptyValuesWhileSignedOut) {
    const auto client = makeClient();
    const QVariantMap state = client->stateDictionary();
    EXPECT_EQ(state.size(), 8);
    EXPECT_EQ(state.value("loggedIn"), QVariant(false));
    EXPECT_EQ(state.value("email").toString(), QString());
    EXPECT_FALSE(state.value("email").toString().isNull());
    EXPECT_EQ(state.value("membershipStatus"), QVariant(QStringLiteral("logged_out")));
    EXPECT_EQ(state.value("membershipExpiresAt").toString(), QString());
    EXPECT_EQ(state.value("activeMode"), QVariant(QStringLiteral("free")));
    EXPECT_EQ(state.value("deviceIdentifier"), QVariant(client->deviceIdentifier()));
    EXPECT_EQ(state.value("devices").toList().size(), 0);
    EXPECT_EQ(state.value("usage").toMap().size(), 0);
}

// Enabling member mode while signed out fails with 401 TOKEN_INVALID and a message, and announces
// nothing even after pending events run.
TEST_F(State, MemberModeNeedsASignIn) {
    const auto client = makeClient();
    platform::Error error;
    EXPECT_FALSE(client->tryEnableMemberMode(&error));
    EXPECT_EQ(error.code, 401);
    EXPECT_EQ(LXMembershipErrorStatus(error), QStringLiteral("TOKEN_INVALID"));
    EXPECT_EQ(error.message, QStringLiteral("请先登录邮箱账号"));
    QCoreApplication::processEvents();
    EXPECT_EQ(stateChanges, 0);

    storeSignIn();
    const auto member = makeClient();
    // With a stored sign-in, member mode is written to defaults. setFreeMode writes free back, and
    // each switch announces a change, so runUntil waits for the second announcement.
    EXPECT_TRUE(member->tryEnableMemberMode(&error));
    EXPECT_EQ(defaults().string(QStringLiteral("brindlecoveActiveMode")), QStringLiteral("member"));
    EXPECT_EQ(member->stateDictionary().value("activeMode"), QVariant(QStringLiteral("member")));
    member->setFreeMode();
    EXPECT_EQ(defaults().string(QStringLiteral("brindlecoveActiveMode")), QStringLiteral("free"));
    EXPECT_TRUE(runUntil([&] { return stateChanges == 2; }));
}

// The base and path are joined with exactly one slash, whether the base ends with one or the path
// starts with one. A base without a path puts the path at the root.
TEST_F(State, PathsResolveBelowTheBaseWithOrWithoutSlashes) {
    struct Case {
        const char *base;
        const char *path;
        const char *url;
    };
    const Case cases[] = {
        {"https://host.example/api", "me/devices", "https://host.example/api/me/devices"},
        {"https://host.example/api/", "/me/devices", "https://host.example/api/me/devices"},
        {"https://host.example/api/", "me/devices", "https://host.example/api/me/devices"},
        {"https://host.example", "auth/logout", "https://host.example/auth/logout"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LXMembershipURLForPath(QUrl(c.base), c.path).toString(), c.url) << c.base << " " << c.path;
}

TEST_F(State, OnlyEncryptedOrLoopbackAddressesAreUsed) {
    const QString builtIn = LXMembershipBuiltInAPIBaseURL();
    struct Case {
        const char *setting;
        QString used;
    };
    const Case cases[] = {
        {"https://accounts.example.org/api", QStringLiteral("https://accounts.example.org/api")},
        {"http://127.0.0.1:8080/api", QStringLiteral("http://127.0.0.1:8080/api")},
        {"http://localhost:9/api", QStringLiteral("http://localhost:9/api")},
        {"http://accounts.example.org/api", builtIn},
        {"accounts.example.org/api", builtIn},
        {"ftp://accounts.example.org/api", builtIn},
        {"", builtIn},
        {"https:///api", builtIn},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LXMembershipAPIBaseURLFromSetting(c.setting).toString(), c.used) << c.setting;
    EXPECT_TRUE(builtIn.startsWith(QLatin1String("https://")));
    EXPECT_EQ(QUrl(builtIn).path(), QStringLiteral("/api"));
}

TEST_F(State, SignInReplyNeedsBothTokensAndTheEmail) {
    const auto client = makeClient();
    const QJsonObject complete{{"access_token", "a"}, {"refresh_token", "r"}, {"email", "e@example.com"}};
    // Replacing any one of the three fields with the number 3 makes the reply invalid. The call
    // fails with RESPONSE_INVALID, code 500 and a message, and stores nothing.
    for (const char *missing : {"access_token", "refresh_token", "email"}) {
        QJsonObject reply = complete;
        reply.insert(missing, QJsonValue(3));
        platform::Error error;
        EXPECT_FALSE(client->applyAuthenticationResponse(reply, &error)) << missing;
        EXPECT_EQ(LXMembershipErrorStatus(error), QStringLiteral("RESPONSE_INVALID"));
        EXPECT_EQ(error.code, 500);
        EXPECT_EQ(error.message, QStringLiteral("会员服务返回的登录状态无效"));
    }
    EXPECT_FALSE(client->isLoggedIn());
    EXPECT_FALSE(item(QStringLiteral("membership-access-token")));
}

// The second token write failing must not leave the new access token beside the old
// refresh token (or alone) in the keyring.
TEST_F(State, TokensAreStoredTogetherOrNotAtAll) {
    // KeychainFailingOneAccount wraps the fixture keychain and fails writes for the account named
    // in failingAccount.
    auto failing = std::make_shared<KeychainFailingOneAccount>(keychain);
    storeSignIn();
    const auto client = makeClient(failing);
    // The failing account is set only after the client is made, so only the writes made while
    // applying the reply fail.
    failing->failingAccount = QStringLiteral("membership-refresh-token");
    platform::Error error;
    const QJsonObject reply{
        {"access_token", "new-access"}, {"refresh_token", "new-refresh"}, {"email", "x@example.com"}};
    EXPECT_FALSE(client->applyAuthenticationResponse(reply, &error));
    EXPECT_EQ(error.code, platform::KeychainInteractionNotAllowed);
    // The new access token was not left behind: the old tokens and the old email remain, and the
    // keychain's error code is returned.
    EXPECT_EQ(item(QStringLiteral("membership-access-token")), service.accessToken().toUtf8());
    EXPECT_EQ(item(QStringLiteral("membership-refresh-token")), QByteArray("refresh-1"));
    EXPECT_EQ(client->email(), kEmail);

    // With no previous sign-in, the same failure leaves no access token and the client signed out.
    keychain = std::make_shared<platform::InMemoryKeychain>();
    failing = std::make_shared<KeychainFailingOneAccount>(keychain);
    failing->failingAccount = QStringLiteral("membership-refresh-token");
    const auto signedOut = makeClient(failing);
    EXPECT_FALSE(signedOut->applyAuthenticationResponse(reply, &error));
    EXPECT_FALSE(item(QStringLiteral("membership-access-token")));
    EXPECT_FALSE(signedOut->isLoggedIn());
}

// A non-string status (7) becomes not_started. A membership without an expiry removes the stored
// one, and usage is copied into the snapshot.
TEST_F(State, MembershipObjectFillsStatusExpiryAndUsage) {
    const auto client = makeClient();
    QJsonObject reply{{"access_token", "a"}, {"refresh_token", "r"}, {"email", "e@example.com"}};
    reply.insert("membership", QJsonObject{{"status", 7}, {"usage", QJsonObject{{"minutes", 3}}}});
    defaults().set(QStringLiteral("membershipExpiresAt"), QStringLiteral("old"));
    ASSERT_TRUE(client->applyAuthenticationResponse(reply));
    EXPECT_EQ(client->membershipStatus(), QStringLiteral("not_started"));
    EXPECT_FALSE(defaults().hasStoredValue(QStringLiteral("membershipExpiresAt")));
    EXPECT_EQ(client->stateDictionary().value("usage").toMap().value("minutes"), QVariant(3));
    EXPECT_EQ(defaults().string(QStringLiteral("membershipEmail")), QStringLiteral("e@example.com"));
}

// The client writes its settings while it holds its state; the settings announce each
// change on the writing thread, and a reader of the account there must not hang.
TEST_F(State, SettingsObserverMayReadTheAccountWhileItChanges) {
    // The observer reads the snapshot from inside the defaults change notification, which arrives
    // on the thread that writes the settings. The test passes only if that read returns while the
    // client is changing its state.
    const auto client = makeClient();
    QStringList seen;
    // observerOwner ties the observer's lifetime to the fixture, so it is removed before the
    // captured client and list go away.
    platform::NotificationCenter::defaultCenter().addObserver(
        platform::Defaults::didChangeNotification(), &defaults(), &observerOwner,
        [&](const platform::Notification &) { seen << client->stateDictionary().value("email").toString(); });
    QJsonObject reply{{"access_token", "a"}, {"refresh_token", "r"}, {"email", "e@example.com"}};
    reply.insert("membership", QJsonObject{{"status", "active"}});
    ASSERT_TRUE(client->applyAuthenticationResponse(reply));
    client->setFreeMode();
    EXPECT_FALSE(seen.isEmpty());
}

} // namespace
