/*
 * Checks where the platform path helpers place folders and how they set their permissions. The
 * expected paths assume the test environment points the XDG variables at folders under
 * testsupport::homeDirectory(). The application support folder must end up with mode 0700, even if
 * it already existed with looser permissions. The private temporary root sits in the runtime
 * folder, or in the cache folder when XDG_RUNTIME_DIR is unset, and it is refused when that
 * location is a symbolic link.
 */
#include "platform/Paths.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// lstat reports on a link itself, not its target; the mask keeps the permission bits and the
// setuid, setgid and sticky bits.
mode_t modeOf(const QString &path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}
} // namespace

TEST(Paths, FoldersFollowTheXdgVariables) {
    const QString home = testsupport::homeDirectory();
    EXPECT_EQ(platform::applicationSupportDirectory(), home + QStringLiteral("/data/Brindlecove"));
    EXPECT_EQ(modeOf(home + QStringLiteral("/data/Brindlecove")), 0700u);
    EXPECT_EQ(platform::configurationDirectory(), home + QStringLiteral("/config/Brindlecove"));
    EXPECT_TRUE(platform::downloadsDirectory().startsWith(home));
}

TEST(Paths, ApplicationSupportIsTightenedWhoeverCreatedIt) {
    const QString folder = testsupport::homeDirectory() + QStringLiteral("/data/Brindlecove");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // Called only to tighten the folder's permissions; the returned path is ignored.
    platform::applicationSupportDirectory();
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(Paths, PrivateTemporaryRootIsPrivate) {
    platform::Error error;
    const QString root = platform::privateTemporaryRoot(&error);
    EXPECT_EQ(root, testsupport::homeDirectory() + QStringLiteral("/runtime/Brindlecove"));
    EXPECT_EQ(modeOf(root), 0700u);

    // Without a runtime folder, the root moves to a "tmp" folder under the application's cache
    // folder.
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(platform::privateTemporaryRoot(),
              testsupport::homeDirectory() + QStringLiteral("/cache/Brindlecove/tmp"));
}

TEST(Paths, PrivateTemporaryRootRefusesALink) {
    const QString runtime = testsupport::homeDirectory() + QStringLiteral("/runtime");
    const QString elsewhere = testsupport::homeDirectory() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    // runtime/Brindlecove is made a link to another folder, so the helper must return an empty
    // path and fill in an error message.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                        QFile::encodeName(runtime + QStringLiteral("/Brindlecove")).constData()),
              0);
    platform::Error error;
    EXPECT_TRUE(platform::privateTemporaryRoot(&error).isEmpty());
    EXPECT_FALSE(error.message.isEmpty());
}
