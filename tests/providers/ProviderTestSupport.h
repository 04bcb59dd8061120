#pragma once

#include "platform/Http.h"
#include "platform/Queues.h"
#include "settings/LXCredentialStore.h"
#include "support/InMemoryKeychain.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <optional>

namespace providertest {

// Keys in an in-memory keychain, built-in hosts sent to the fakes, and blocking clients
// run on a work queue as they are in the program.
class ProviderTest : public testing::Test {
protected:
    void SetUp() override {
        platform::Keychain::setStandard(std::make_shared<platform::InMemoryKeychain>());
        LXCredentialStore::sharedStore().clearProcessCache();
    }
    void TearDown() override {
        platform::http::clearHostRedirectsForTesting();
        LXCredentialStore::sharedStore().clearProcessCache();
    }

    static void setKey(const QString &provider, LXProviderCredentialPurpose purpose, const QString &key) {
        ASSERT_TRUE(LXCredentialStore::sharedStore().setCredentialForProvider(key, provider, purpose));
    }
    static void redirectHost(const QString &host, const QString &fakeBaseURL) {
        platform::http::setHostRedirectForTesting(host, QUrl(fakeBaseURL));
    }

    template <typename Function> auto onWorkQueue(Function function) {
        std::optional<decltype(function())> result;
        queue_.sync([&] { result = function(); });
        return *result;
    }

private:
    platform::WorkQueue queue_{QStringLiteral("provider-test"), platform::WorkQueue::Kind::Serial};
};

} // namespace providertest
