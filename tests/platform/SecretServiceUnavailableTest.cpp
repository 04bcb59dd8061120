#include "platform/Keychain.h"
#include "support/TimeLimits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::KeychainInteraction;

namespace {

// Every operation against a bus that is not there, or that never answers, must come back
// with "not available" within the time limit instead of hanging or falling back elsewhere.
void expectEveryOperationUnavailable(platform::Keychain &keychain, const QString &detail) {
    const QString service = QStringLiteral("com.quolmar.brindlecove.unavailable");
    const QString account = QStringLiteral("account");
    const platform::KeychainResult results[] = {
        keychain.read(service, account, KeychainInteraction::NotAllowed),
        keychain.write(service, account, "secret", KeychainInteraction::Allowed),
        keychain.remove(service, account, KeychainInteraction::Allowed),
    };
    for (const platform::KeychainResult &result : results) {
        EXPECT_EQ(result.status, platform::KeychainNotAvailable);
        EXPECT_TRUE(result.message.startsWith(QStringLiteral("No Secret Service is available.")))
            << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(detail)) << result.message.toStdString();
    }
}

TEST(SecretServiceKeychain, ReportsAMissingSessionBus) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brindlecove-bus");
    auto keychain = platform::makeSecretServiceKeychain({1s, 1s});
    expectEveryOperationUnavailable(*keychain, QStringLiteral("Could not connect"));
}

TEST(SecretServiceKeychain, GivesUpOnABusThatNeverAnswers) {
    QLocalServer silentBus;
    const QString path = QDir::tempPath() +
                         QStringLiteral("/brindlecove-silent-bus-%1").arg(QCoreApplication::applicationPid());
    QLocalServer::removeServer(path);
    ASSERT_TRUE(silentBus.listen(path));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path.toLocal8Bit());

    // Connections wait in the listen backlog: the bus accepts them and never says a word.
    auto keychain = platform::makeSecretServiceKeychain({300ms, 300ms});
    QElapsedTimer clock;
    clock.start();
    expectEveryOperationUnavailable(*keychain, QStringLiteral("no answer within the time limit"));
    EXPECT_LT(clock.elapsed(), testsupport::stretchedMs(5000));
}

} // namespace
