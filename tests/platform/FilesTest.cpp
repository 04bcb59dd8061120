/*
 * Tests the path-based file helpers in the test home. writeFileAtomically must replace a file with
 * mode 0600 and no leftover temporary, keep the old content if stopped before its rename, and
 * report failures with the path. makeDirectories must make new folders private,
 * createFileExclusively must refuse existing names and links, and removeTree must never follow
 * links.
 */
#include "platform/Files.h"
#include "platform/Folder.h"

#include "support/FileAccess.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::readAll;

// Uses lstat, so a link reports its own mode and not its target's. The mask keeps permission and
// special bits.
mode_t modeOf(const QString &path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

} // namespace

TEST(Files, AtomicWriteReplacesTheFileWithMode0600) {
    const QString path = testsupport::homeDirectory() + QStringLiteral("/data.json");
    ASSERT_TRUE(platform::writeFileAtomically(path, "old"));
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ASSERT_TRUE(platform::writeFileAtomically(path, "new"));
    EXPECT_EQ(readAll(path), "new");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(QDir(testsupport::homeDirectory()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Files, CrashBetweenWriteAndRenameLeavesTheOldFileWhole) {
    const QString path = testsupport::homeDirectory() + QStringLiteral("/history.json");
    ASSERT_TRUE(platform::writeFileAtomically(path, "every earlier record"));
    // The write runs in a child process whose hook calls _exit(9) between writing and renaming.
    // _exit skips atexit handlers and stdio flushing in the child.
    const pid_t child = fork();
    if (child == 0) {
        platform::setAtomicWriteInterruptionForTesting([] { ::_exit(9); });
        platform::writeFileAtomically(path, "half written replacement");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit status 9 proves the hook ran, so the old content surviving below shows the interrupted
    // write never replaced the file.
    EXPECT_EQ(WEXITSTATUS(status), 9);
    EXPECT_EQ(readAll(path), "every earlier record");
}

TEST(Files, FailedWriteIsReportedWithThePath) {
    // The parent folder does not exist, so the write must fail.
    const QString path = testsupport::homeDirectory() + QStringLiteral("/missing-folder/f");
    platform::Error error;
    EXPECT_FALSE(platform::writeFileAtomically(path, "lost", &error));
    EXPECT_TRUE(error.message.contains(path));
    EXPECT_EQ(error.userInfo.value(QStringLiteral("path")).toString(), path);
}

TEST(Files, MakeDirectoriesCreatesPrivateFoldersAndLeavesExistingOnes) {
    const QString existing = testsupport::homeDirectory() + QStringLiteral("/shared");
    QDir().mkpath(existing);
    ::chmod(QFile::encodeName(existing).constData(), 0755);
    // Only the folders it creates get 0700; the existing 0755 folder is left alone. openPrivate,
    // by contrast, tightens the existing folder.
    ASSERT_TRUE(platform::makeDirectories(existing + QStringLiteral("/a/b")));
    EXPECT_EQ(modeOf(existing), 0755u);
    EXPECT_EQ(modeOf(existing + QStringLiteral("/a")), 0700u);
    EXPECT_EQ(modeOf(existing + QStringLiteral("/a/b")), 0700u);

    ASSERT_TRUE(platform::Folder::openPrivate(existing));
    EXPECT_EQ(modeOf(existing), 0700u);
}

TEST(Files, CreateExclusivelyRefusesExistingFilesAndLinks) {
    const QString home = testsupport::homeDirectory();
    QFile fresh;
    ASSERT_TRUE(platform::createFileExclusively(home + QStringLiteral("/new.wav"), fresh));
    EXPECT_EQ(modeOf(home + QStringLiteral("/new.wav")), 0600u);
    fresh.close();

    QFile again;
    // A second exclusive create of the same name must fail.
    EXPECT_FALSE(platform::createFileExclusively(home + QStringLiteral("/new.wav"), again));
    ASSERT_EQ(
        ::symlink("/nonexistent-target", QFile::encodeName(home + QStringLiteral("/link.wav")).constData()),
        0);
    QFile viaLink;
    // The link's target does not exist. Following the link would create /nonexistent-target, so
    // refusing it shows links are not followed.
    EXPECT_FALSE(platform::createFileExclusively(home + QStringLiteral("/link.wav"), viaLink));
}

TEST(Files, RemoveTreeNeverFollowsLinks) {
    const QString home = testsupport::homeDirectory();
    const QString outside = home + QStringLiteral("/outside");
    const QString tree = home + QStringLiteral("/tree");
    ASSERT_TRUE(platform::makeDirectories(outside));
    ASSERT_TRUE(platform::makeDirectories(tree + QStringLiteral("/nested")));
    ASSERT_TRUE(platform::writeFileAtomically(outside + QStringLiteral("/keep.txt"), "keep"));
    ASSERT_TRUE(platform::writeFileAtomically(tree + QStringLiteral("/nested/x"), "x"));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(tree + QStringLiteral("/nested/link")).constData()),
              0);

    // The nested link to the outside folder is removed as a link, and keep.txt behind it stays.
    ASSERT_TRUE(platform::removeTree(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(readAll(outside + QStringLiteral("/keep.txt")), "keep");
    // Removing a path that is already gone counts as success.
    EXPECT_TRUE(platform::removeTree(tree)); // already gone

    const QString link = home + QStringLiteral("/top-link");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);
    // A link given as the tree itself is removed without touching its target.
    ASSERT_TRUE(platform::removeTree(link));
    EXPECT_EQ(readAll(outside + QStringLiteral("/keep.txt")), "keep");
}
