/*
 * Tests Folder, a handle on a directory through which entries are opened, read, appended to,
 * removed and swept. It covers openPrivate, which makes the folder 0700, and openChosen, which
 * keeps the folder's mode. It also covers the IfMissing policy, refusing links at every level with
 * ELOOP, reading only regular files whatever size they report, and removing stale atomic-write
 * temporaries while sparing a write in progress. Victim places a file outside the tested folder so
 * each test can show that a planted link never reached it.
 */
#include "platform/Folder.h"

#include "support/FileAccess.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Folder;

namespace {

QString home() {
    return testsupport::homeDirectory();
}

// Creates the parent first so nested paths such as session/deep/audio.wav can be written in one
// call.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

using testsupport::readAll;

// Creates a symbolic link at `at` pointing to `target`, failing the test if that is not possible.
void link(const QString &target, const QString &at) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
}

// lstat reports a link's own mode instead of its target's.
mode_t modeOf(const QString &path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// Another folder with a file a planted link must never reach.
struct Victim {
    // Folder and file under home()/elsewhere. The constructor writes "keep me" to the file, and
    // untouched() checks that the bytes are still the same.
    QString folder = home() + QStringLiteral("/elsewhere");
    QString file = folder + QStringLiteral("/victim.txt");
    Victim() { writeFile(file, "keep me"); }
    bool untouched() const { return readAll(file) == "keep me"; }
};

} // namespace

TEST(Folder, ALinkAtAFolderOfOursIsRefusedAndNotFollowed) {
    const Victim victim;
    const QString root = home() + QStringLiteral("/ours");
    link(victim.folder, root);
    platform::Error error;
    // A link at the folder's own path is refused with ELOOP, and the error message names the path.
    EXPECT_FALSE(Folder::openPrivate(root, &error));
    EXPECT_EQ(error.code, ELOOP);
    EXPECT_TRUE(error.message.contains(root));

    ::unlink(QFile::encodeName(root).constData());
    // Once the link is removed, the default policy creates a real folder at the same path.
    const auto folder = Folder::openPrivate(root);
    ASSERT_TRUE(folder);
    link(victim.folder, root + QStringLiteral("/inner"));
    // A link inside is refused as a subfolder, yet removeEntry deletes the link itself without
    // following it.
    EXPECT_FALSE(folder->openPrivateSubfolder(QStringLiteral("inner"), &error));
    EXPECT_EQ(error.code, ELOOP);
    EXPECT_TRUE(folder->removeEntry(QStringLiteral("inner")));
    EXPECT_TRUE(victim.untouched());
}

TEST(Folder, OursIsTightenedTo0700AndAChosenOneKeepsItsMode) {
    const QString ours = home() + QStringLiteral("/ours");
    const QString chosen = home() + QStringLiteral("/chosen");
    QDir().mkpath(ours);
    QDir().mkpath(chosen);
    ::chmod(QFile::encodeName(ours).constData(), 0755);
    ::chmod(QFile::encodeName(chosen).constData(), 0755);
    ASSERT_TRUE(Folder::openPrivate(ours));
    ASSERT_TRUE(Folder::openChosen(chosen));
    // openPrivate tightened its folder to 0700, while openChosen left its folder at 0755.
    EXPECT_EQ(modeOf(ours), 0700u);
    EXPECT_EQ(modeOf(chosen), 0755u);
}

TEST(Folder, MissingFolderIsCreatedOnlyWhenAsked) {
    const QString path = home() + QStringLiteral("/a/b");
    platform::Error error;
    // With IfMissing::Fail, a missing folder gives ENOENT and nothing is created.
    EXPECT_FALSE(Folder::openPrivate(path, &error, Folder::IfMissing::Fail));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_FALSE(QFileInfo::exists(path));
    // The default policy creates both missing levels, and the last one gets 0700.
    ASSERT_TRUE(Folder::openPrivate(path));
    EXPECT_EQ(modeOf(path), 0700u);
}

TEST(Folder, RemovingAFolderRemovesLinksInsideButNeverTheirTargets) {
    const Victim victim;
    const auto folder = Folder::openPrivate(home() + QStringLiteral("/ours"));
    ASSERT_TRUE(folder);
    // pathOf gives a plain path, so the test can fill the entry with ordinary file calls.
    const QString session = folder->pathOf(QStringLiteral("session"));
    writeFile(session + QStringLiteral("/deep/audio.wav"), "pcm");
    link(victim.folder, session + QStringLiteral("/to-folder"));
    link(victim.file, session + QStringLiteral("/to-file"));
    // Removal goes through the whole tree, deleting the link to the folder and the link to the
    // file but not their targets.
    EXPECT_TRUE(folder->removeEntry(QStringLiteral("session")));
    EXPECT_FALSE(QFileInfo::exists(session));
    EXPECT_TRUE(victim.untouched());
    EXPECT_TRUE(folder->removeEntry(QStringLiteral("session"))) << "a missing entry is not an error";
}

TEST(Folder, OnlyRegularFilesAreReadAndNothingElseBlocks) {
    const Victim victim;
    const auto folder = Folder::openPrivate(home() + QStringLiteral("/ours"));
    ASSERT_TRUE(folder);
    writeFile(folder->pathOf(QStringLiteral("regular")), "content");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder->pathOf(QStringLiteral("pipe"))).constData(), 0600), 0);
    link(victim.file, folder->pathOf(QStringLiteral("link")));
    QDir().mkpath(folder->pathOf(QStringLiteral("folder")));

    EXPECT_EQ(folder->readRegularFile(QStringLiteral("regular")), QByteArray("content"));
    const struct {
        const char *name;
        int code;
    } refused[] = {{"pipe", EINVAL}, {"link", ELOOP}, {"folder", EINVAL}, {"missing", ENOENT}};
    for (const auto &row : refused) {
        platform::Error error;
        EXPECT_FALSE(folder->readRegularFile(QString::fromLatin1(row.name), &error)) << row.name;
        EXPECT_EQ(error.code, row.code) << row.name;
        EXPECT_TRUE(error.message.contains(folder->pathOf(QString::fromLatin1(row.name)))) << row.name;
        // Appending is refused for each of these too. For "missing" that means appending does not
        // create the file.
        EXPECT_FALSE(folder->appendToRegularFile(QString::fromLatin1(row.name), "line\n")) << row.name;
    }
    EXPECT_TRUE(victim.untouched());
}

TEST(Folder, AFileReadsWholeWhateverSizeItReports) {
    const auto folder = Folder::openPrivate(home() + QStringLiteral("/ours"));
    ASSERT_TRUE(folder);
    writeFile(folder->pathOf(QStringLiteral("empty")), "");
    // 3*65536+17 = 196625 bytes, more than three 64 KiB blocks, so a read that stopped after a
    // fixed amount would come up short.
    const QByteArray large(3 * 65536 + 17, 'x');
    writeFile(folder->pathOf(QStringLiteral("large")), large);
    EXPECT_EQ(folder->readRegularFile(QStringLiteral("empty")), QByteArray());
    EXPECT_EQ(folder->readRegularFile(QStringLiteral("large")), large);

    // The kernel's own files report a size of 0 and hold more.
    const auto process = Folder::openChosen(QStringLiteral("/proc/self"), nullptr, Folder::IfMissing::Fail);
    ASSERT_TRUE(process);
    // /proc/self/status reports size 0 yet holds more than 256 bytes. Reading must continue to end
    // of file instead of trusting the reported size.
    const std::optional<QByteArray> status = process->readRegularFile(QStringLiteral("status"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->startsWith("Name:"));
    EXPECT_TRUE(status->endsWith('\n'));
    EXPECT_GT(status->size(), 256);
}

TEST(Folder, StaleTemporaryFilesOfTheFileGoAndEverythingElseStays) {
    const auto folder = Folder::openPrivate(home() + QStringLiteral("/ours"));
    ASSERT_TRUE(folder);
    // Stale temporaries are "." + file name + ".tmp-" + a non-empty suffix, whether short or long.
    const QString stale[] = {QStringLiteral(".history.json.tmp-Ab12Cd"),
                             QStringLiteral(".history.json.tmp-0F8E2C1A-7B3D-4E59-9A61-2D4C8B7E5F10")};
    // Kept: the file itself, another file's temporary, an empty suffix, a suffix followed by an
    // extension, a name without the leading dot, and a temporary held locked.
    const QString kept[] = {QStringLiteral("history.json"),
                            QStringLiteral(".metrics.json.tmp-Ab12Cd"),
                            QStringLiteral(".history.json.tmp-"),
                            QStringLiteral(".history.json.tmp-x.bak"),
                            QStringLiteral("history.json.tmp-Ab12Cd"),
                            QStringLiteral(".history.json.tmp-live")};
    for (const QString &name : stale)
        writeFile(folder->pathOf(name), "an old copy of the history");
    for (const QString &name : kept)
        writeFile(folder->pathOf(name), "other");
    // A write in progress holds its temporary file locked.
    const int live =
        ::open(QFile::encodeName(folder->pathOf(QStringLiteral(".history.json.tmp-live"))).constData(),
               O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    // The exclusive flock marks this temporary as belonging to a write in progress, which the
    // sweep must skip.
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    folder->removeStaleTemporaryFiles(QStringLiteral("history.json"));
    ::close(live);
    for (const QString &name : stale)
        EXPECT_FALSE(QFileInfo::exists(folder->pathOf(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(folder->pathOf(name))) << name.toStdString();
}

TEST(Folder, AWriteInProgressSurvivesASweepAndLeavesNoTemporaryFile) {
    const auto folder = Folder::openPrivate(home() + QStringLiteral("/ours"));
    ASSERT_TRUE(folder);
    QString seenTemporary;
    // The hook runs during the write, while its temporary file exists. It records any entry
    // isAtomicWriteTemporaryName recognises for tasks.json, then sweeps the folder.
    platform::setAtomicWriteInterruptionForTesting([&] {
        for (const QString &name : folder->entryNames()) {
            if (platform::isAtomicWriteTemporaryName(name, QStringLiteral("tasks.json")))
                seenTemporary = name;
        }
        folder->removeStaleTemporaryFiles(QStringLiteral("tasks.json"));
    });
    const bool written = folder->writeFileAtomically(QStringLiteral("tasks.json"), "{}");
    // Clears the hook so writes in later tests are not interrupted.
    platform::setAtomicWriteInterruptionForTesting({});
    EXPECT_TRUE(written) << "the sweep must pass over a write in progress";
    EXPECT_FALSE(seenTemporary.isEmpty()) << "the writer's own names are recognised";
    EXPECT_EQ(folder->readRegularFile(QStringLiteral("tasks.json")), QByteArray("{}"));
    // After the write, tasks.json is the only entry, so the temporary was renamed into place and
    // none was left behind.
    EXPECT_EQ(folder->entryNames(), QStringList{QStringLiteral("tasks.json")});
}
