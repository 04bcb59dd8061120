#pragma once

#include "account/LXMembershipErrors.h"
#include "account/LXMembershipManager.h"
#include "fakes/FakeAccountService.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/Queues.h"
#include "support/EventLoop.h"
#include "support/InMemoryKeychain.h"

#include <QJsonDocument>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A keychain whose writes to one account fail, to break a sign-in between its two tokens.
class KeychainFailingOneAccount final : public platform::Keychain {
public:
    explicit KeychainFailingOneAccount(std::shared_ptr<platform::InMemoryKeychain> inner)
        : inner_(std::move(inner)) {}
    QString failingAccount;

    platform::KeychainResult read(const QString &service, const QString &account,
                                  platform::KeychainInteraction interaction) override {
        return inner_->read(service, account, interaction);
    }
    platform::KeychainResult write(const QString &service, const QString &account, const QByteArray &data,
                                   platform::KeychainInteraction interaction) override {
        if (account == failingAccount)
            return platform::KeychainResult::failure(platform::KeychainInteractionNotAllowed);
        return inner_->write(service, account, data, interaction);
    }
    platform::KeychainResult remove(const QString &service, const QString &account,
                                    platform::KeychainInteraction interaction) override {
        return inner_->remove(service, account, interaction);
    }

private:
    std::shared_ptr<platform::InMemoryKeychain> inner_;
};

// What one completion delivered.
struct Outcome {
    bool called = false;
    std::optional<QJsonObject> result;
    std::optional<platform::Error> error;

    QString status() const { return error ? LXMembershipErrorStatus(*error) : QString(); }
};

// A client of the fake service with its keychain in memory, the notifications it posts
// counted, and completions waited for on the main loop.
class AccountTest : public testing::Test {
public:
    static inline const QString kEmail = QStringLiteral("member@example.com");
    static inline const QString kPassword = QStringLiteral("correct horse");

    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();
    fakes::FakeAccountService service;
    QObject observerOwner;
    int stateChanges = 0;
    int revocations = 0;
    QList<QVariantMap> recoveryRequests;

    void SetUp() override { service.setPassword(kEmail, kPassword); }

    platform::Defaults &defaults() { return platform::Defaults::standard(); }

    std::optional<QByteArray> item(const QString &account) const {
        return keychain->item(LXMembershipKeychainService, account);
    }
    void storeItem(const QString &account, const QString &value) {
        keychain->setItem(LXMembershipKeychainService, account, value.toUtf8());
    }
    // The stored sign-in of an earlier run, with the fake's current tokens.
    void storeSignIn() {
        storeItem(QStringLiteral("membership-access-token"), service.accessToken());
        storeItem(QStringLiteral("membership-refresh-token"), QStringLiteral("refresh-1"));
        defaults().set(QStringLiteral("membershipEmail"), kEmail);
    }

    std::shared_ptr<LXMembershipManager> makeClient(std::shared_ptr<platform::Keychain> store = nullptr,
                                                    LXMembershipTimeouts timeouts = {}, QString base = {}) {
        auto client = LXMembershipManager::create(
            QUrl(base.isNull() ? service.baseURL() : base),
            LXSecureStore(LXMembershipKeychainService, store ? store : keychain), defaults(), timeouts);
        auto &center = platform::NotificationCenter::defaultCenter();
        center.addObserver(LXMembershipStateDidChangeNotification, client.get(), &observerOwner,
                           [this](const platform::Notification &) { ++stateChanges; });
        center.addObserver(LXMembershipDeviceRevokedNotification, client.get(), &observerOwner,
                           [this](const platform::Notification &) { ++revocations; });
        center.addObserver(LXMembershipRecoveryApprovalRequestedNotification, client.get(), &observerOwner,
                           [this](const platform::Notification &notification) {
                               recoveryRequests
                                   << notification.userInfo.value(QStringLiteral("request")).toMap();
                           });
        return client;
    }

    // A completion that records into `outcome` on the main thread. The pipeline completes on
    // its work queue: recording there would race the main thread, which may see `called`
    // before the result and error are in.
    static LXMembershipCompletion into(Outcome &outcome) {
        return [&outcome](const std::optional<QJsonObject> &result,
                          const std::optional<platform::Error> &error) {
            platform::MainQueue::run([&outcome, result, error] {
                outcome.result = result;
                outcome.error = error;
                outcome.called = true;
            });
        };
    }
    // Runs the main loop until the completion came, then lets queued notifications arrive.
    static void wait(const Outcome &outcome) {
        ASSERT_TRUE(runUntil([&] { return outcome.called; }, 20000));
        QCoreApplication::processEvents();
    }

    std::shared_ptr<LXMembershipManager> signedInClient() {
        storeSignIn();
        return makeClient();
    }

    static QJsonObject body(const fakes::FakeRequest &request) {
        return QJsonDocument::fromJson(request.body).object();
    }
};
