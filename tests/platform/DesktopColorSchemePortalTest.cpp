#include "platform/DesktopColorScheme.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs on a private session bus (dbus-run-session) with the fake portal as a child process.
class PortalTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
        qputenv("GTK_THEME", "Adwaita:dark");
        platform::forgetDesktopColorScheme();
    }
    void TearDown() override {
        if (portal.state() != QProcess::NotRunning) {
            portal.closeWriteChannel();
            portal.waitForFinished(10000);
        }
        qunsetenv("GTK_THEME");
        platform::forgetDesktopColorScheme();
    }
    void startPortal(const char *scheme) {
        portal.start(QStringLiteral(FAKE_SETTINGS_PORTAL), {QString::fromLatin1(scheme)});
        ASSERT_TRUE(portal.waitForReadyRead(30000));
        ASSERT_EQ(portal.readLine().trimmed(), "ready");
    }
    static bool waitFor(const std::function<bool()> &condition) {
        const QDeadlineTimer deadline(30000);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return condition();
    }

    QProcess portal;
};

TEST_F(PortalTest, WithoutAPortalTheGtkThemeDecides) {
    EXPECT_TRUE(platform::desktopPrefersDark());
}

// A stated preference wins over the GTK theme; "no preference" leaves it to the theme.
TEST_F(PortalTest, PortalPreferenceWinsWhereItStatesOne) {
    startPortal("2");
    EXPECT_FALSE(platform::desktopPrefersDark());
    portal.closeWriteChannel();
    portal.waitForFinished(10000);
    platform::forgetDesktopColorScheme();
    startPortal("0");
    EXPECT_TRUE(platform::desktopPrefersDark());
}

// Only a change of the colour scheme reaches the handler, and the next answer is the new one.
TEST_F(PortalTest, ChangeOfTheColourSchemeIsAnnounced) {
    startPortal("1");
    ASSERT_TRUE(platform::desktopPrefersDark());
    QObject context;
    int changes = 0;
    platform::watchDesktopColorScheme(&context, [&] { ++changes; });
    portal.write("other\n2\n");
    ASSERT_TRUE(waitFor([&] { return changes > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(platform::desktopPrefersDark());
}

} // namespace
