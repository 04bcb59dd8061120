#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, PostDeliversOnThePostingThreadToMatchingObservers) {
    NotificationCenter &center = NotificationCenter::defaultCenter();
    QObject owner;
    int sender = 0, other = 0;
    QStringList seen;
    center.addObserver(QStringLiteral("Tick"), &sender, &owner, [&](const Notification &n) {
        seen << QStringLiteral("filtered:") + n.userInfo.value(QStringLiteral("v")).toString();
    });
    center.addObserver(QStringLiteral("Tick"), nullptr, &owner, [&](const Notification &) { seen << "any"; });

    center.post(QStringLiteral("Tick"), &sender, {{QStringLiteral("v"), 1}});
    center.post(QStringLiteral("Tick"), &other);
    center.post(QStringLiteral("Other"), &sender);
    EXPECT_EQ(seen, QStringList({"filtered:1", "any", "any"}));

    QThread *deliveredOn = nullptr;
    const auto token =
        center.addObserver(QStringLiteral("Background"), nullptr, nullptr,
                           [&](const Notification &) { deliveredOn = QThread::currentThread(); });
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
    std::thread([&] { center.postOnMainThread(QStringLiteral("Main")); }).join();
    EXPECT_EQ(deliveredOn, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}
