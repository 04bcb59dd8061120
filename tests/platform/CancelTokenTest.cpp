#include "platform/CancelToken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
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

// A waiter asks the token under its own lock, and the token's callback takes that lock to
// wake it: with the callback run under the token's lock the two orders could deadlock (the
// thread sanitizer build reports the inversion even when the timing spares it).
TEST(CancelToken, ACallbackMayTakeALockUnderWhichTheTokenIsAsked) {
    auto token = std::make_shared<CancelToken>();
    std::mutex waiterLock;
    bool woken = false;
    {
        const std::lock_guard lock(waiterLock);
        EXPECT_FALSE(token->isCancelled());
    }
    const CancelToken::Subscription wake = CancelToken::onCancel(token, [&] {
        const std::lock_guard lock(waiterLock);
        woken = true;
    });
    std::thread([token] { token->cancel(); }).join();
    const std::lock_guard lock(waiterLock);
    EXPECT_TRUE(woken);
    EXPECT_TRUE(token->isCancelled());

    // Subscribing late runs the callback at once on this thread, also outside the token's lock.
    bool late = false;
    const CancelToken::Subscription afterwards = CancelToken::onCancel(token, [&] {
        EXPECT_TRUE(token->isCancelled());
        late = true;
    });
    EXPECT_TRUE(late);
}

// A release on another thread waits for a callback that is running right now; a callback
// may end its own subscription.
TEST(CancelToken, AReleaseWaitsForItsRunningCallback) {
    auto token = std::make_shared<CancelToken>();
    std::atomic<bool> inside = false;
    std::atomic<bool> finished = false;
    auto subscription = std::make_unique<CancelToken::Subscription>(CancelToken::onCancel(token, [&] {
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        finished = true;
    }));
    std::thread canceller([token] { token->cancel(); });
    while (!inside)
        std::this_thread::yield();
    subscription.reset();
    EXPECT_TRUE(finished) << "the release returned while its callback still ran";
    canceller.join();

    auto other = std::make_shared<CancelToken>();
    CancelToken::Subscription self;
    self = CancelToken::onCancel(other, [&self] { self = CancelToken::Subscription(); });
    other->cancel();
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

// Memory that stays with the test after the token in it is destroyed, cleared when it is
// given back: any write after that shows.
struct Arena {
    alignas(std::max_align_t) unsigned char bytes[1024] = {};
    std::size_t returned = 0;
};

template <class T> struct ArenaAllocator {
    using value_type = T;
    Arena *arena;
    explicit ArenaAllocator(Arena *a) : arena(a) {}
    template <class U> ArenaAllocator(const ArenaAllocator<U> &other) : arena(other.arena) {}
    T *allocate(std::size_t n) {
        EXPECT_LE(n * sizeof(T), sizeof(arena->bytes));
        return reinterpret_cast<T *>(arena->bytes);
    }
    void deallocate(T *, std::size_t n) {
        arena->returned = n * sizeof(T);
        std::memset(arena->bytes, 0, arena->returned);
    }
    template <class U> bool operator==(const ArenaAllocator<U> &other) const { return arena == other.arena; }
};

// The account client's requests end this way on a work queue: the client (and with it the
// last other owner of its token) is gone before the request's subscription is released, so
// the release ends the token's life. Nothing of the token may be touched after that.
TEST(CancelToken, ASubscriptionMayHoldTheLastReferenceToItsToken) {
    Arena arena;
    auto token = std::allocate_shared<CancelToken>(ArenaAllocator<CancelToken>(&arena));
    CancelToken::Subscription subscription = CancelToken::onCancel(token, [] {});
    token.reset();
    std::thread([subscription = std::move(subscription)]() mutable {
        subscription = CancelToken::Subscription();
    }).join();
    ASSERT_GT(arena.returned, 0u) << "the token was destroyed";
    EXPECT_TRUE(std::all_of(arena.bytes, arena.bytes + arena.returned, [](unsigned char b) {
        return b == 0;
    })) << "the token's memory was written after it was given back";
}
