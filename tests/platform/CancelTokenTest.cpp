#include "platform/CancelToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using platform::CancelScope;
using platform::CancelToken;

TEST(CancelToken, RunsEachLiveCallbackOnceAndNeverAReleasedOne) {
    auto token = std::make_shared<CancelToken>();
    int live = 0;
    int released = 0;
    const CancelToken::Subscription kept = CancelToken::onCancel(token, [&] { ++live; });
    {
        const CancelToken::Subscription dropped = CancelToken::onCancel(token, [&] { ++released; });
    }
    token->cancel();
    token->cancel();
    EXPECT_TRUE(token->isCancelled());
    EXPECT_EQ(live, 1);
    EXPECT_EQ(released, 0);

    // Subscribing to a token that is already cancelled runs the callback at once.
    int late = 0;
    const CancelToken::Subscription afterwards = CancelToken::onCancel(token, [&] { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(CancelToken, ACancelFromAnotherThreadReachesTheSubscriber) {
    auto token = std::make_shared<CancelToken>();
    std::atomic<bool> seen = false;
    const CancelToken::Subscription subscription = CancelToken::onCancel(token, [&] { seen = true; });
    std::thread([token] { token->cancel(); }).join();
    EXPECT_TRUE(seen);
}

TEST(CancelToken, ScopesNestPerThread) {
    auto outer = std::make_shared<CancelToken>();
    auto inner = std::make_shared<CancelToken>();
    EXPECT_EQ(CancelToken::current(), nullptr);
    {
        const CancelScope outerScope(outer);
        {
            const CancelScope innerScope(inner);
            EXPECT_EQ(CancelToken::current(), inner);
            std::shared_ptr<CancelToken> elsewhere = inner;
            std::thread([&elsewhere] { elsewhere = CancelToken::current(); }).join();
            EXPECT_EQ(elsewhere, nullptr);
        }
        EXPECT_EQ(CancelToken::current(), outer);
    }
    EXPECT_EQ(CancelToken::current(), nullptr);
}
