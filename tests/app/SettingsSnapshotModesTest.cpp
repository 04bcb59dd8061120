/*
 * Checks the settings render mode and the command-line switches that reach it.
 * LXRenderSettingsPreview either writes a PNG or returns a nonzero status, and in every case the
 * files under the test home and the stored credential must stay as they were. For each test, the
 * standard keychain is replaced by an in-memory one and restored afterwards. The home is captured
 * by paths and contents before rendering and compared afterwards.
 */
#include "app/LXSettingsSnapshotModes.h"
#include "app/LXSnapshotSwitches.h"
#include "platform/Defaults.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXSettingsKeys.h"
#include "support/InMemoryKeychain.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Includes hidden and system files and recurses into folders; sorting makes two listings
// comparable whatever order the iterator visits.
QStringList filesUnder(const QString &folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Concatenates each path with its contents, so a renamed file or a changed byte shows up in one
// comparison; files that cannot be opened are skipped.
QByteArray contentsOf(const QStringList &files) {
    QByteArray all;
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            all += path.toUtf8() + '\n' + file.readAll();
    }
    return all;
}

// The shared credential store over an in-memory keychain for one test.
class InMemoryStandardKeychain {
public:
    // Keeps the previous standard keychain for the destructor. The process cache is cleared on
    // both sides, so a credential read from one keychain is not served while the other is in use.
    InMemoryStandardKeychain() : previous_(platform::Keychain::standard()) {
        platform::Keychain::setStandard(keychain);
        LXCredentialStore::sharedStore().clearProcessCache();
    }
    ~InMemoryStandardKeychain() {
        platform::Keychain::setStandard(previous_);
        LXCredentialStore::sharedStore().clearProcessCache();
    }
    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();

private:
    std::shared_ptr<platform::Keychain> previous_;
};

TEST(SettingsRenderMode, WritesThePngOrSaysWhyNotAndChangesNothing) {
    InMemoryStandardKeychain keys;
    platform::Defaults::standard().set(LXChatProviderDefaultsKey, QStringLiteral("deepseek"));
    ASSERT_TRUE(LXCredentialStore::sharedStore().setCredentialForProvider(
        QStringLiteral("sk-render-secret"), QStringLiteral("deepseek"), LXProviderCredentialPurposeChat));
    // Raw keychain item after the write, compared at the end to show that rendering did not
    // rewrite it.
    const std::optional<QByteArray> item =
        keys.keychain->item(LXCredentialStoreService, LXCredentialStoreAccount);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QStringList before = filesUnder(testsupport::homeDirectory());
    const QByteArray beforeContents = contentsOf(before);
    const QByteArray written = out.filePath(QStringLiteral("settings.png")).toUtf8();
    const QByteArray noFolder = out.filePath(QStringLiteral("missing/settings.png")).toUtf8();
    const QByteArray folder = out.path().toUtf8();
    // Status 0 means written; 2 means a null or empty path; 5 means the target cannot be written,
    // either a folder that does not exist or a path that is itself a folder.
    const struct {
        const char *name;
        const char *path;
        int status;
    } cases[] = {
        {"a path", written.constData(), 0},
        {"no path", nullptr, 2},
        {"an empty path", "", 2},
        {"a missing folder", noFolder.constData(), 5},
        {"a folder", folder.constData(), 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LXRenderSettingsPreview(c.path), c.status);
    }
    // Only the first case wrote a file, and its image is 640 by 610 pixels.
    EXPECT_EQ(QImage(QString::fromUtf8(written)).size(), QSize(640, 610));
    EXPECT_EQ(filesUnder(testsupport::homeDirectory()), before);
    EXPECT_EQ(contentsOf(before), beforeContents);
    EXPECT_EQ(keys.keychain->item(LXCredentialStoreService, LXCredentialStoreAccount), item);
}

TEST(SettingsRenderMode, TheCommandLineReachesBothModes) {
    ASSERT_NE(LXMatchingSnapshotSwitch({"brindlecove", "--preview-settings"}), nullptr);
    EXPECT_NE(LXMatchingSnapshotSwitch({"brindlecove", "--preview-settings"})->run, nullptr);
    // Without its path the render switch is not matched: the program starts normally.
    EXPECT_EQ(LXMatchingSnapshotSwitch({"brindlecove", "--render-settings"}), nullptr);
    InMemoryStandardKeychain keys;
    QTemporaryDir out;
    const QByteArray path = out.filePath(QStringLiteral("settings.png")).toUtf8();
    // The output path follows the switch as a separate argument.
    const QByteArrayList commandLine{"brindlecove", "--render-settings", path};
    const LXSnapshotSwitch *mode = LXMatchingSnapshotSwitch(commandLine);
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(mode->run, nullptr);
    // Runs the mode through its switch entry with the full command line; status 0 and a loadable
    // image show that it rendered.
    EXPECT_EQ(mode->run(commandLine), 0);
    EXPECT_FALSE(QImage(QString::fromUtf8(path)).isNull());
}

} // namespace
