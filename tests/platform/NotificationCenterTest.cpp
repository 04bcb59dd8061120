/*
 * Tests for the shared default NotificationCenter. Plain posts reach matching observers at once,
 * on the thread that posts; postOnMainThread waits until the main event loop runs. Observers are
 * matched by name and, when one is given, by sender. Observers whose owner QObject is destroyed
 * are dropped, including when that happens partway through a post. A sender is tracked as an
 * object, not as an address: a dead sender's posts, a new sender built at its address and a copy
 * of a sender all reach nobody who observes the other. Observers with an owner are never removed
 * here; each test counts on destroying the owner to silence them, since the center outlives every
 * test.
 */
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using platform::Notification;
using platform::NotificationCenter;
using platform::NotificationSender;

TEST(NotificationCenter, PostDeliversOnThePostingThreadToMatchingObservers) {
    NotificationCenter &center = NotificationCenter::defaultCenter();
    QObject owner;
    NotificationSender sender, other;
    QStringList seen;
    // Bound to &sender, this observer fires only for posts from that sender; the next one passes
    // nullptr, so it accepts "Tick" from any sender.
    center.addObserver(QStringLiteral("Tick"), &sender, &owner, [&](const Notification &n) {
        seen << QStringLiteral("filtered:") + n.userInfo.value(QStringLiteral("v")).toString();
    });
    center.addObserver(QStringLiteral("Tick"), nullptr, &owner, [&](const Notification &) { seen << "any"; });

    center.post(QStringLiteral("Tick"), &sender, {{QStringLiteral("v"), 1}});
    center.post(QStringLiteral("Tick"), &other);
    center.post(QStringLiteral("Other"), &sender);
    // Trace: the first post reaches both observers in the order they were added, the post from
    // other reaches only the unfiltered one, and the "Other" post matches no name.
    EXPECT_EQ(seen, QStringList({"filtered:1", "any", "any"}));

    QThread *deliveredOn = nullptr;
    // With no owner, the observer lives until removeObserver(token), so it is removed at the end
    // and cannot fire later with deliveredOn out of scope.
    const auto token =
        center.addObserver(QStringLiteral("Background"), nullptr, nullptr,
                           [&](const Notification &) { deliveredOn = QThread::currentThread(); });
    // The post runs its handlers on the std::thread, and join() makes sure the handler has
    // finished before deliveredOn is read.
    std::thread([&] { center.post(QStringLiteral("Background")); }).join();
    EXPECT_NE(deliveredOn, nullptr);
    EXPECT_NE(deliveredOn, QCoreApplication::instance()->thread());
    center.removeObserver(token);
}

TEST(NotificationCenter, ObserversThatWentAwayAreNeverCalled) {
    NotificationCenter &center = NotificationCenter::defaultCenter();
    int calls = 0;
    {
        QObject owner;
        // owner is destroyed at the closing brace, so this observer must never run.
        center.addObserver(QStringLiteral("Gone"), nullptr, &owner, [&](const Notification &) { ++calls; });
    }
    const auto token =
        center.addObserver(QStringLiteral("Gone"), nullptr, nullptr, [&](const Notification &) { ++calls; });
    center.removeObserver(token);
    center.post(QStringLiteral("Gone"));
    EXPECT_EQ(calls, 0);

    // An observer removed by an earlier handler of the same post is skipped as well.
    auto *second = new QObject;
    QObject first;
    // calls is still 0 from the first half, so the check below counts only the handler of the
    // second observer.
    center.addObserver(QStringLiteral("Chain"), nullptr, &first,
                       [&](const Notification &) { delete second; });
    center.addObserver(QStringLiteral("Chain"), nullptr, second, [&](const Notification &) { ++calls; });
    center.post(QStringLiteral("Chain"));
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, PostOnMainThreadArrivesOnTheMainThreadLater) {
    NotificationCenter &center = NotificationCenter::defaultCenter();
    QObject owner;
    QThread *deliveredOn = nullptr;
    center.addObserver(QStringLiteral("Main"), nullptr, &owner,
                       [&](const Notification &) { deliveredOn = QThread::currentThread(); });
    // Queued from a worker thread, the post must not run until the main thread processes events,
    // so deliveredOn is still null right after join().
    std::thread([&] { center.postOnMainThread(QStringLiteral("Main")); }).join();
    EXPECT_EQ(deliveredOn, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}

namespace {

// Builds senders one after the other in the same storage, the way an allocator hands a
// freed block to the next object of that size.
class ReusedStorage {
public:
    // The previous sender is destroyed before placement new, so every sender built here has the
    // same address; the ASSERT below checks this.
    NotificationSender *make() {
        destroy();
        current_ = new (storage_) NotificationSender;
        return current_;
    }
    void destroy() {
        if (current_)
            current_->~NotificationSender();
        current_ = nullptr;
    }
    ~ReusedStorage() { destroy(); }

private:
    // Raw storage with the alignment and size of exactly one sender.
    alignas(NotificationSender) unsigned char storage_[sizeof(NotificationSender)];
    NotificationSender *current_ = nullptr;
};

} // namespace

TEST(NotificationCenter, NothingReachesAnObjectBuiltWhereADeadSenderLived) {
    NotificationCenter &center = NotificationCenter::defaultCenter();
    QObject owner;
    ReusedStorage storage;
    QStringList seen;

    NotificationSender *first = storage.make();
    center.addObserver(QStringLiteral("Reuse"), first, &owner, [&](const Notification &n) {
        seen << QStringLiteral("first:") + n.userInfo.value(QStringLiteral("from")).toString();
    });
    center.post(QStringLiteral("Reuse"), first, {{QStringLiteral("from"), "first"}});
    // This queued post is still pending when make() destroys first, so it must be dropped when
    // processEvents runs.
    center.postOnMainThread(QStringLiteral("Reuse"), first, {{QStringLiteral("from"), "queued"}});

    // first's observer must not fire for second's post even though the addresses match, so only
    // "first:first" and "second:second" are expected.
    NotificationSender *second = storage.make();
    ASSERT_EQ(first, second);
    center.addObserver(QStringLiteral("Reuse"), second, &owner, [&](const Notification &n) {
        seen << QStringLiteral("second:") + n.userInfo.value(QStringLiteral("from")).toString();
    });
    center.post(QStringLiteral("Reuse"), second, {{QStringLiteral("from"), "second"}});
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, QStringList({"first:first", "second:second"}));
}

TEST(NotificationCenter, PostsOfASenderThatWentAwayAreDropped) {
    NotificationCenter &center = NotificationCenter::defaultCenter();
    QObject owner;
    int calls = 0;
    center.addObserver(QStringLiteral("Queued"), nullptr, &owner, [&](const Notification &) { ++calls; });
    {
        NotificationSender sender;
        // The sender dies at the closing brace, before processEvents delivers the queued post, so
        // no observer may be called.
        std::thread([&] { center.postOnMainThread(QStringLiteral("Queued"), &sender); }).join();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);

    // A sender destroyed by one observer gets nothing more delivered to the next ones.
    auto *doomed = new NotificationSender;
    center.addObserver(QStringLiteral("Doomed"), nullptr, &owner, [&](const Notification &) {
        ++calls;
        // Deleting the sender here must stop the post, so the second "Doomed" observer never runs
        // and calls ends at 1.
        delete doomed;
    });
    center.addObserver(QStringLiteral("Doomed"), nullptr, &owner, [&](const Notification &) { ++calls; });
    center.post(QStringLiteral("Doomed"), doomed);
    EXPECT_EQ(calls, 1);

    // A copy is a sender of its own.
    NotificationSender original;
    // The observer below is bound to original, and a post from the copy must not reach it.
    const NotificationSender copy(original);
    QStringList seen;
    center.addObserver(QStringLiteral("Copy"), &original, &owner,
                       [&](const Notification &) { seen << "original"; });
    center.post(QStringLiteral("Copy"), &copy);
    EXPECT_TRUE(seen.isEmpty());
}
