#include "app/LXLoginItemSetting.h"
#include "platform/Defaults.h"
#include "platform/Queues.h"
#include "settings/LXSettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QString autostartFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<bool> storedSetting() {
    if (!platform::Defaults::standard().hasStoredValue(LXLaunchAtLoginEnabledDefaultsKey))
        return std::nullopt;
    return platform::Defaults::standard().boolean(LXLaunchAtLoginEnabledDefaultsKey);
}

TEST(LoginItemSetting, EnablingWritesTheAutostartEntryAndDisablingRemovesIt) {
    const platform::LoginItem item(QStringLiteral("brindlecove.desktop"),
                                   QStringLiteral("/opt/bc/bin/brindlecove"));
    const QString path = autostartFolder() + QStringLiteral("/brindlecove.desktop");
    EXPECT_EQ(item.entryPath(), path);

    platform::Error error;
    ASSERT_TRUE(LXSetLaunchesAtLogin(true, item, &error)) << error.description().toStdString();
    EXPECT_EQ(readFile(path), QByteArray("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Brindlecove\n"
                                         "Exec=\"/opt/bc/bin/brindlecove\"\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n"));
    EXPECT_EQ(QFileInfo(path).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    EXPECT_EQ(storedSetting(), true);
    EXPECT_TRUE(LXLaunchesAtLogin());

    // The program moved: the entry follows it.
    const platform::LoginItem moved(QStringLiteral("brindlecove.desktop"),
                                    QStringLiteral("/usr/bin/brindlecove"));
    ASSERT_TRUE(LXSetLaunchesAtLogin(true, moved, &error));
    EXPECT_TRUE(readFile(path).contains("Exec=\"/usr/bin/brindlecove\"\n"));

    ASSERT_TRUE(LXSetLaunchesAtLogin(false, item, &error));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(storedSetting(), false);
    // Nothing to remove is no failure.
    EXPECT_TRUE(LXSetLaunchesAtLogin(false, item, &error));
    // Nothing but the entry was left behind by the atomic writes.
    EXPECT_TRUE(
        QDir(autostartFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(LoginItemSetting, TheExecutableIsQuotedForTheExecKey) {
    const struct {
        QString executable;
        QByteArray exec;
    } cases[] = {
        {QStringLiteral("/home/a b/brindlecove"), "Exec=\"/home/a b/brindlecove\"\n"},
        {QStringLiteral("/x/100%/bc"), "Exec=\"/x/100%%/bc\"\n"},
        {QStringLiteral("/x/\"$`\\/bc"), "Exec=\"/x/\\\"\\$\\`\\\\/bc\"\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.executable.toStdString());
        EXPECT_TRUE(platform::LoginItem::desktopEntry(c.executable).contains(c.exec));
    }
}

TEST(LoginItemSetting, AFailedChangeLeavesTheSettingAsItWas) {
    platform::Defaults::standard().set(LXLaunchAtLoginEnabledDefaultsKey, false);
    platform::Error error;
    const platform::LoginItem broken(QStringLiteral("brindlecove.desktop"),
                                     QStringLiteral("/bin/bc\nHidden=true"));
    EXPECT_FALSE(LXSetLaunchesAtLogin(true, broken, &error));
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_FALSE(broken.isRegistered());

    // The autostart folder cannot be made: a file stands in its place.
    QDir().mkpath(QFileInfo(autostartFolder()).path());
    QFile blocker(autostartFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    error = {};
    const platform::LoginItem item(QStringLiteral("brindlecove.desktop"), QStringLiteral("/bin/bc"));
    EXPECT_FALSE(LXSetLaunchesAtLogin(true, item, &error));
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_EQ(storedSetting(), false);
}

TEST(LoginItemSetting, ConfiguringAtLaunchAppliesTheStoredSettingInTheBackground) {
    const platform::LoginItem item(QStringLiteral("brindlecove.desktop"), QStringLiteral("/bin/bc"));
    platform::Defaults::standard().set(LXLaunchAtLoginEnabledDefaultsKey, true);
    LXConfigureLaunchAtLogin(item);
    // The background work also stores the setting: it must be over before the setting
    // changes again.
    ASSERT_TRUE(platform::WorkQueue::utility().waitUntilIdle(10000));
    EXPECT_TRUE(item.isRegistered());

    platform::Defaults::standard().set(LXLaunchAtLoginEnabledDefaultsKey, false);
    LXConfigureLaunchAtLogin(item);
    ASSERT_TRUE(platform::WorkQueue::utility().waitUntilIdle(10000));
    EXPECT_FALSE(item.isRegistered());
}

} // namespace
