/*
 * Tests the launch-at-login setting against a real autostart folder. LXSetLaunchesAtLogin writes
 * or removes the item's desktop entry and stores the choice under
 * LXLaunchAtLoginEnabledDefaultsKey. LXConfigureLaunchAtLogin queues a job that applies the stored
 * value, and LXWaitForLoginItemChanges waits until that job is done. Helpers read back the entry
 * file, the stored setting, and the Exec line as GLib parses it. The tests check the exact entry
 * text, Exec quoting of awkward paths, that failures leave the setting alone, and that a switch
 * flipped while the launch job waits is not undone.
 */
#include "app/LXLoginItemSetting.h"
#include "platform/Defaults.h"
#include "platform/Queues.h"
#include "settings/LXSettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <glib.h>
#include <gtest/gtest.h>

namespace {

// The user's writable config location plus "/autostart", for example $XDG_CONFIG_HOME/autostart,
// is where entryPath is expected to point.
QString autostartFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

// Gives an empty array when the file cannot be opened, so a missing entry fails the content check
// instead of throwing.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nullopt when nothing is stored, so comparing to false also fails if a call cleared the
// key instead of writing false.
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
    // Masking down to the ReadOther bit checks only that other users can read the entry.
    EXPECT_EQ(QFileInfo(path).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    EXPECT_EQ(storedSetting(), true);
    EXPECT_TRUE(LXLaunchesAtLogin());

    // The program moved: the entry follows it.
    const platform::LoginItem moved(QStringLiteral("brindlecove.desktop"),
                                    QStringLiteral("/usr/bin/brindlecove"));
    // Enabling again with a new executable path must rewrite the same file, not refuse because an
    // entry already exists.
    ASSERT_TRUE(LXSetLaunchesAtLogin(true, moved, &error));
    EXPECT_TRUE(readFile(path).contains("Exec=\"/usr/bin/brindlecove\"\n"));

    // Both items share the entry file name, so disabling through the first item removes the file
    // written for the moved one.
    ASSERT_TRUE(LXSetLaunchesAtLogin(false, item, &error));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(storedSetting(), false);
    // Nothing to remove is no failure.
    EXPECT_TRUE(LXSetLaunchesAtLogin(false, item, &error));
    // Nothing but the entry was left behind by the atomic writes.
    EXPECT_TRUE(
        QDir(autostartFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// What a desktop runs from the entry, read the way GLib's desktop-entry readers read it: the
// string value's escapes, then the Exec quoting, then the "%%" field code.
QStringList execArgumentsReadBack(const QByteArray &entry) {
    // g_autoptr and g_autofree free the key file, the error and the strings at scope exit, so the
    // early returns leak nothing. Each failure returns a one-element message list, which never
    // equals {path}, so the test fails with the reason shown.
    g_autoptr(GKeyFile) file = g_key_file_new();
    g_autoptr(GError) error = nullptr;
    if (!g_key_file_load_from_data(file, entry.constData(), gsize(entry.size()), G_KEY_FILE_NONE, &error))
        return {QStringLiteral("<not a key file: %1>").arg(QString::fromUtf8(error->message))};
    g_autofree gchar *exec = g_key_file_get_string(file, "Desktop Entry", "Exec", &error);
    if (!exec)
        return {QStringLiteral("<Exec unreadable: %1>").arg(QString::fromUtf8(error->message))};
    g_auto(GStrv) argv = nullptr;
    if (!g_shell_parse_argv(exec, nullptr, &argv, &error))
        return {QStringLiteral("<Exec not parsed: %1>").arg(QString::fromUtf8(error->message))};
    QStringList arguments;
    // argv ends with a null pointer. Each argument has "%%" turned back into "%", so an Exec
    // argument holding 100%% reads back as 100%.
    for (gchar **argument = argv; *argument; ++argument)
        arguments << QString::fromUtf8(*argument).replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

TEST(LoginItemSetting, TheEntryStartsTheExecutableWhateverItsPathHolds) {
    // Each path holds something the Exec line must escape: spaces, quotes, backslashes, shell
    // expansions, percent signs or field codes. A case passes only if exactly the original path
    // comes back as the single argument.
    const QString paths[] = {
        QStringLiteral("/home/a b/brindlecove"),
        QStringLiteral("/x/say \"hi\"/bc"),
        QStringLiteral("/x/back\\slash/bc"),
        QStringLiteral("/x/$HOME/bc"),
        QStringLiteral("/x/`id`/bc"),
        QStringLiteral("/x/100%/bc"),
        QStringLiteral("/x/%f %%u/bc"),
        QStringLiteral("/x/\\$`\"%\\\\ /bc"),
        QStringLiteral("/x/'single'/bc"),
        QStringLiteral("/x/\\n/bc"),
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Only the generated entry text is checked here; nothing is written to disk.
        EXPECT_EQ(execArgumentsReadBack(platform::LoginItem::desktopEntry(path)), QStringList{path});
    }
}

TEST(LoginItemSetting, AFailedChangeLeavesTheSettingAsItWas) {
    // The setting is stored as false first, so the failures below can be shown to leave it false
    // rather than change or clear it.
    platform::Defaults::standard().set(LXLaunchAtLoginEnabledDefaultsKey, false);
    platform::Error error;
    // A newline in the executable path would add another key line to the entry. The call must
    // refuse it, give a message and leave no entry registered.
    const platform::LoginItem broken(QStringLiteral("brindlecove.desktop"),
                                     QStringLiteral("/bin/bc\nHidden=true"));
    EXPECT_FALSE(LXSetLaunchesAtLogin(true, broken, &error));
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_FALSE(broken.isRegistered());

    // The autostart folder cannot be made: a file stands in its place.
    QDir().mkpath(QFileInfo(autostartFolder()).path());
    // With the parent made, an empty file takes the autostart folder's path, so making the folder
    // fails.
    QFile blocker(autostartFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The error is reset so the message checked next comes from this call alone.
    error = {};
    const platform::LoginItem item(QStringLiteral("brindlecove.desktop"), QStringLiteral("/bin/bc"));
    EXPECT_FALSE(LXSetLaunchesAtLogin(true, item, &error));
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_EQ(storedSetting(), false);
}

TEST(LoginItemSetting, ConfiguringAtLaunchAppliesTheStoredSettingInTheBackground) {
    const platform::LoginItem item(QStringLiteral("brindlecove.desktop"), QStringLiteral("/bin/bc"));
    platform::Defaults::standard().set(LXLaunchAtLoginEnabledDefaultsKey, true);
    // This only queues the work, so the wait is needed before isRegistered reflects the stored
    // value.
    LXConfigureLaunchAtLogin(item);
    LXWaitForLoginItemChanges();
    EXPECT_TRUE(item.isRegistered());

    platform::Defaults::standard().set(LXLaunchAtLoginEnabledDefaultsKey, false);
    LXConfigureLaunchAtLogin(item);
    LXWaitForLoginItemChanges();
    EXPECT_FALSE(item.isRegistered());
}

// The launch's job is queued with one stored value and the user flips the switch before it
// has run: the flip is the last word, for the file and for the setting alike.
TEST(LoginItemSetting, ASwitchFlippedWhileTheLaunchJobWaitsIsNotUndone) {
    const platform::LoginItem item(QStringLiteral("brindlecove.desktop"), QStringLiteral("/bin/bc"));
    // Many rounds, because an unordered job lands on either side of the flip by chance.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Even rounds store true and odd rounds store false, so both on-to-off and off-to-on flips
        // are exercised.
        const bool storedAtLaunch = round % 2 == 0;
        platform::Defaults::standard().set(LXLaunchAtLoginEnabledDefaultsKey, storedAtLaunch);
        LXConfigureLaunchAtLogin(item);
        platform::Error error;
        // This synchronous change runs while the queued job may still be pending. Afterwards the
        // file and the stored value must both match the flip, so the job must not reapply the
        // value stored when it was queued.
        ASSERT_TRUE(LXSetLaunchesAtLogin(!storedAtLaunch, item, &error)) << error.description().toStdString();
        LXWaitForLoginItemChanges();
        EXPECT_EQ(item.isRegistered(), !storedAtLaunch);
        EXPECT_EQ(storedSetting(), !storedAtLaunch);
    }
}

} // namespace
