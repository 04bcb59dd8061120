#pragma once

#include "controlcenter/ControlCenterTestSupport.h"
#include "controlcenter/LXControlCenterActionTarget.h"
#include "controlcenter/models/LXCCModelsPage.h"
#include "providers/LXProviderConnectionTests.h"
#include "settings/LXCredentialStore.h"
#include "support/InMemoryKeychain.h"
#include "support/ManualScheduler.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace modelstest {

inline QString u(const char *text) {
    return text ? QString::fromUtf8(text) : QString();
}

// An application side that answers the connection tests with a chosen outcome, records each
// request, and can hold a request until the test lets it go.
class ConnectionTarget : public LXControlCenterActionTarget, public LXControlCenterConnectionTestActions {
public:
    struct Request {
        bool transcription;
        QString provider, key, baseURL, model;
    };

    bool testTranscribeConnectionWithProvider(const QString &provider, const QString &key,
                                              const QString &baseURL, const QString &model,
                                              platform::Error *error) override {
        return answer({true, provider, key, baseURL, model}, error);
    }
    bool testChatConnectionWithProvider(const QString &provider, const QString &key, const QString &baseURL,
                                        const QString &model, platform::Error *error) override {
        return answer({false, provider, key, baseURL, model}, error);
    }

    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    void forgetRequests() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }
    QList<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Success, or the reason of the failure (possibly empty).
    bool succeeds = true;
    QString failure;

private:
    bool answer(const Request &request, platform::Error *error) {
        std::unique_lock lock(mutex_);
        requests_.append(request);
        released_.wait(lock, [this] { return !held_; });
        if (!succeeds)
            *error = platform::Error(QStringLiteral("test"), 1, failure);
        return succeeds;
    }

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    QList<Request> requests_;
};

// A models page in a Control Center window that is never mapped, over a keychain in memory
// and a clock the test moves. The frame's own models page is hidden behind it.
class ModelsPageFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh home, keychain and window within one test (one case of a table).
    void restart();
    // Stores the values (settings of the standard domain) and builds the page.
    void build(const QVariantMap &settings = {}, LXControlCenterActionTarget *target = nullptr);
    // Lays the window out for its size, the page in place of the frame's own.
    void layOut();
    void storeKey(const QString &provider, LXCCProviderKind kind, const QString &key);
    QString storedKey(const QString &provider, LXCCProviderKind kind);
    const LXCCModelsPage::Card &card(LXCCProviderKind kind) const { return page->card(kind); }
    // What the user does: picks a title in a select, ends an edit in an input.
    void choose(LXCCModelSelectView *select, const QString &title);
    void endEditing(LXCCInputView *input, const QString &text);

    // What the application answers for the on-device recognizer's language in the next build.
    QString onDeviceUnservedLocale;
    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();
    std::shared_ptr<platform::Keychain> previousKeychain;
    std::unique_ptr<LXCredentialStore> store;
    testsupport::ManualScheduler scheduler;
    std::unique_ptr<cctest::Harness> harness;
    std::unique_ptr<LXCCModelsPage> page;
    QWidget *view = nullptr;
    std::unique_ptr<QObject> observing;
    int settingsNotices = 0;
    // The keys of the standard domain in the order they were written.
    QStringList writtenKeys;
};

} // namespace modelstest
