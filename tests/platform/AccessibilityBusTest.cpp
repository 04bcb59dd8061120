#include "platform/AccessibilityBus.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

// Runs on a private session bus (dbus-run-session) that can start the real AT-SPI bus
// launcher, as a desktop session does.

namespace {

bool launcherRuns() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus"));
}

TEST(AccessibilityBus, AskingStartsNothingAndTheButtonTurnsTheSwitchOn) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    platform::AccessibilityBus &bus = platform::AccessibilityBus::shared();

    EXPECT_FALSE(bus.isEnabled());
    EXPECT_FALSE(launcherRuns()) << "the check must not start the launcher";

    QString problem;
    ASSERT_TRUE(bus.enable(&problem)) << problem.toStdString();
    EXPECT_TRUE(problem.isEmpty());
    EXPECT_TRUE(launcherRuns());
    EXPECT_TRUE(bus.isEnabled());
    // Turning on what is on changes nothing.
    EXPECT_TRUE(bus.enable(&problem));
}

TEST(AccessibilityBus, WithoutASessionBusItSaysWhereToRun) {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // and the test home's runtime folder has no bus
    platform::AccessibilityBus &bus = platform::AccessibilityBus::shared();
    QString problem;
    EXPECT_FALSE(bus.isEnabled());
    EXPECT_FALSE(bus.enable(&problem));
    EXPECT_EQ(problem, QStringLiteral("没有可用的桌面会话总线：请在图形桌面会话中运行 Brindlecove。"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

} // namespace
