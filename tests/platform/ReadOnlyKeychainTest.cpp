/*
 * makeReadOnlyKeychain wraps another keychain so that reads pass through to it. Every write and
 * removal fails with KeychainInteractionNotAllowed, even when interaction is allowed, and the
 * backing store stays as it was.
 */
#include "platform/Keychain.h"
#include "support/InMemoryKeychain.h"

#include <gtest/gtest.h>

namespace {

using platform::KeychainInteraction;

TEST(ReadOnlyKeychain, ReadsThroughAndRefusesEveryChange) {
    auto backing = std::make_shared<platform::InMemoryKeychain>();
    backing->setItem(QStringLiteral("service"), QStringLiteral("account"), "secret");
    const std::shared_ptr<platform::Keychain> keychain = platform::makeReadOnlyKeychain(backing);

    const platform::KeychainResult read =
        keychain->read(QStringLiteral("service"), QStringLiteral("account"), KeychainInteraction::NotAllowed);
    EXPECT_TRUE(read.succeeded());
    EXPECT_EQ(read.data, "secret");
    // Overwriting an existing item, adding a new one and removing one are all refused with the
    // same status.
    EXPECT_EQ(keychain
                  ->write(QStringLiteral("service"), QStringLiteral("account"), "other",
                          KeychainInteraction::Allowed)
                  .status,
              platform::KeychainInteractionNotAllowed);
    EXPECT_EQ(
        keychain->write(QStringLiteral("service"), QStringLiteral("new"), "x", KeychainInteraction::Allowed)
            .status,
        platform::KeychainInteractionNotAllowed);
    EXPECT_EQ(
        keychain->remove(QStringLiteral("service"), QStringLiteral("account"), KeychainInteraction::Allowed)
            .status,
        platform::KeychainInteractionNotAllowed);
    // The backing keychain is checked directly, to show that the refused calls did not change it.
    EXPECT_EQ(backing->item(QStringLiteral("service"), QStringLiteral("account")), QByteArray("secret"));
    EXPECT_FALSE(backing->item(QStringLiteral("service"), QStringLiteral("new")).has_value());
}

} // namespace
