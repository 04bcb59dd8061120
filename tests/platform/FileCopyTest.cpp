/*
 * Tests copyFileExclusively. A successful copy reproduces every byte into a new file with mode
 * 0600, whatever the source's mode. Each case that could reach past the two named paths must fail,
 * set an error message and leave the destination as it was or absent.
 */
#include "platform/FileCopy.h"

#include "support/FileAccess.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString pathIn(const QString &name) {
    return testsupport::homeDirectory() + QLatin1Char('/') + name;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

using testsupport::readAll;

} // namespace

TEST(FileCopy, CopiesEveryByteIntoAPrivateFile) {
    // 200 KiB filled with i*7 truncated to char, so neighbouring bytes differ; for example, i = 37
    // gives 259, stored as 3. A dropped or reordered chunk would change the result.
    QByteArray bytes(200 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    writeFile(pathIn(QStringLiteral("source.wav")), bytes);
    ::chmod(QFile::encodeName(pathIn(QStringLiteral("source.wav"))).constData(), 0644);

    ASSERT_TRUE(platform::copyFileExclusively(pathIn(QStringLiteral("source.wav")),
                                              pathIn(QStringLiteral("copy.wav"))));
    EXPECT_EQ(readAll(pathIn(QStringLiteral("copy.wav"))), bytes);
    struct stat status {};
    ::stat(QFile::encodeName(pathIn(QStringLiteral("copy.wav"))).constData(), &status);
    // The 07777 mask includes the setuid, setgid and sticky bits, so these must be clear as well.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST(FileCopy, RefusesWhatCouldLeadOutsideItsTwoFiles) {
    writeFile(pathIn(QStringLiteral("source")), "audio");
    writeFile(pathIn(QStringLiteral("taken")), "someone else's");
    ASSERT_EQ(::symlink(QFile::encodeName(pathIn(QStringLiteral("source"))).constData(),
                        QFile::encodeName(pathIn(QStringLiteral("link"))).constData()),
              0);
    QDir(testsupport::homeDirectory()).mkdir(QStringLiteral("folder"));
    ::mkfifo(QFile::encodeName(pathIn(QStringLiteral("pipe"))).constData(), 0600);

    struct Case {
        const char *source;
        const char *destination;
    };
    // Each row must fail. The fresh-N destinations are distinct names, so a copy that wrongly
    // started leaves a file the checks after the loop can find.
    const Case cases[] = {
        {"source", "taken"},   // an existing destination is never overwritten
        {"source", "link"},    // nor followed when it is a link
        {"link", "fresh-1"},   // a linked source is not followed
        {"folder", "fresh-2"}, // only regular files are copied
        {"missing", "fresh-3"},
        {"pipe", "fresh-4"}, // nor pipes, which must not hang the copy waiting for a writer
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        platform::Error error;
        EXPECT_FALSE(platform::copyFileExclusively(pathIn(QString::fromLatin1(c.source)),
                                                   pathIn(QString::fromLatin1(c.destination)), &error));
        EXPECT_FALSE(error.message.isEmpty());
    }
    // The destination that already existed keeps its content.
    EXPECT_EQ(readAll(pathIn(QStringLiteral("taken"))), "someone else's");
    EXPECT_FALSE(QFile::exists(pathIn(QStringLiteral("fresh-1"))));
    EXPECT_FALSE(QFile::exists(pathIn(QStringLiteral("fresh-2"))));
    EXPECT_FALSE(QFile::exists(pathIn(QStringLiteral("fresh-4"))));
}
