/*
 * Exercises the recording archive through its public calls. These cover encoding a finished WAV
 * into the recordings folder as Ogg/Opus, adopting a valid live Ogg file, and falling back to M4A
 * and then WAV when encoders fail. They also cover replacing, listing, counting, clearing,
 * exporting and deleting files, and refusing a recordings folder that is a symbolic link. The
 * fixture records every log line and counts archive-change notifications, so tests can check what
 * was logged and announced. Failure paths are driven by passing encoder sets whose functions fail
 * on purpose. The environment variables that redirect the recordings and downloads folders are
 * cleared after each test.
 */
#include "audio/LXAudioStrategy.h"
#include "audio/LXOpusEncoder.h"
#include "audio/LXPCM16WAV.h"
#include "audio/LXRecordingArchive.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include "Signals.h"
#include "support/FileAccess.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Made only of letters, digits and hyphens, so the safe-name conversion keeps it unchanged and
// archived files carry exactly this name.
const QString kSession = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// lstat reports a symbolic link itself rather than its target. 07777 keeps the set-id and sticky
// bits, so an exact comparison such as 0700 rejects any extra bit.
mode_t modeOf(const QString &path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

using testsupport::readAll;

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // The ASSERT returns only from this helper; the calling test continues.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

class RecordingArchiveTest : public testing::Test {
protected:
    void SetUp() override {
        // Both observers write into fixture members: log lines into logLines, and each
        // archive-change notification bumps changes. The notification observer is registered under
        // owner.
        platform::setLogObserver([this](const QString &line) { logLines << line; });
        platform::NotificationCenter::defaultCenter().addObserver(
            LXRecordingArchiveDidChangeNotification, nullptr, &owner, [this](const auto &) { ++changes; });
    }
    void TearDown() override {
        // Clears the log observer so it no longer calls into this fixture, and drops the folder
        // overrides that individual tests set.
        platform::setLogObserver({});
        qunsetenv("BRINDLECOVE_RECORDINGS_DIRECTORY");
        qunsetenv("BRINDLECOVE_DOWNLOADS_DIRECTORY");
    }

    QString folder() const { return LXRecordingArchive::recordingsDirectoryPath(); }
    QString inFolder(const QString &name) const { return folder() + QLatin1Char('/') + name; }

    // Half a second of a tone as the session's finished WAV.
    QString wavSource(const QString &name = QStringLiteral("archive-source.wav")) {
        const QString path = testsignal::pathInHome(name);
        EXPECT_TRUE(LXWritePCM16WAV(testsignal::pcm16(testsignal::tone(440, 0.5, 0.4, 16000)),
                                    QUrl::fromLocalFile(path)));
        return path;
    }

    QStringList visibleAndHidden() const {
        // Hidden entries are included so a leftover temporary or dot file from an archive attempt
        // would show up.
        return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QStringList logLines;
    int changes = 0;
    QObject owner;
};

LXRecordingArchiveEncoders encodersWith(bool oggWorks, bool m4aWorks) {
    // Starts from the standard encoders and replaces only the ones meant to fail.
    LXRecordingArchiveEncoders encoders = LXRecordingArchiveEncoders::standard();
    if (!oggWorks)
        encoders.encodeOggOpus = [](const QString &, const QString &destination, const QVariantMap &,
                                    QVariantMap *, platform::Error *error) {
            writeFile(destination, "half an ogg"); // a failing encoder may leave a partial file
            // Fails with the Opus domain and code -11, which the fallback diagnostics report as
            // errorCode when only Ogg fails.
            platform::setError(error,
                               platform::Error(LXOpusEncoderErrorDomain, -11, QStringLiteral("no audio")));
            return false;
        };
    if (!m4aWorks)
        encoders.transcodeM4A = [](const QString &, const QString &, platform::Error *error) {
            platform::setError(error, LXRAError(QStringLiteral("无法创建 AAC 历史录音写入通道。")));
            return false;
        };
    return encoders;
}

} // namespace

TEST_F(RecordingArchiveTest, AWavRecordingIsEncodedToAPrivateOggFile) {
    QVariantMap diagnostics;
    platform::Error error;
    const QString saved = LXRecordingArchive::archiveRecording(
        wavSource(), kSession, {{QStringLiteral("HISTORY_ID"), kSession}}, &diagnostics, &error);
    // The archive is named after the session with an .ogg extension, inside the recordings folder.
    ASSERT_EQ(saved, inFolder(kSession + QStringLiteral(".ogg"))) << error.description().toStdString();
    EXPECT_TRUE(LXOpusEncoder::isValidOggOpusFile(saved));
    EXPECT_EQ(modeOf(saved), 0600u);
    // A folder the archive creates itself is owner-only. A folder the user chose keeps its own
    // mode, as a later test shows.
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(diagnostics.value(QStringLiteral("encoder")).toString(), QStringLiteral("libopusenc"));
    EXPECT_EQ(diagnostics.value(QStringLiteral("audioArchiveFormat")).toString(), QStringLiteral("ogg_opus"));
    EXPECT_FALSE(diagnostics.value(QStringLiteral("fallbackUsed")).toBool());
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("archiveEncodeMs")));
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("archiveSizeBytes")));
    EXPECT_TRUE(logLines.contains(
        QStringLiteral("BrindlecoveAudioPlan requested=ogg_opus archive=ogg_opus fallback=false")));
    EXPECT_EQ(LXAudioStrategy::latestDiagnostic()->value(QStringLiteral("audioArchiveFormat")).toString(),
              QStringLiteral("ogg_opus"));
    // One change notification for one successful archive.
    EXPECT_EQ(changes, 1);
    // No temporary or partial file remains beside the result.
    EXPECT_EQ(visibleAndHidden(), QStringList{kSession + QStringLiteral(".ogg")});
}

TEST_F(RecordingArchiveTest, AValidLiveOggIsAdoptedAsItIs) {
    // An upper-case .OGG extension still counts as a live Ogg file.
    const QString live = testsignal::pathInHome(QStringLiteral("archive-source.OGG"));
    ASSERT_TRUE(LXOpusEncoder::encodeAudio(wavSource(), live, {}));
    QVariantMap diagnostics;
    const QString saved = LXRecordingArchive::archiveRecording(live, kSession, {}, &diagnostics);
    ASSERT_FALSE(saved.isNull());
    // Identical bytes show the file was taken as it was, not re-encoded.
    EXPECT_EQ(readAll(saved), readAll(live));
    EXPECT_TRUE(diagnostics.value(QStringLiteral("archiveAdoptedPreencoded")).toBool());
    // Adoption reports the streaming encoder and its 24000 bit/s bitrate, although no encoding
    // happens here.
    EXPECT_EQ(diagnostics.value(QStringLiteral("encoder")).toString(),
              QStringLiteral("libopusenc_streaming"));
    EXPECT_EQ(diagnostics.value(QStringLiteral("encoderBitrate")).toLongLong(), 24000);
    // Adoption writes none of the plan or fallback log lines.
    EXPECT_TRUE(logLines.filter(QStringLiteral("BrindlecoveAudio")).isEmpty());
}

TEST_F(RecordingArchiveTest, FallsBackToM4AThenWAVWhenEncodersFail) {
    const struct {
        const char *name;
        bool oggWorks, m4aWorks;
        const char *extension;
        const char *format;
        qint64 errorCode;
        const char *logLine;
    } cases[] = {
        {"ogg fails", false, true, "m4a", "m4a_aac", -11,
         "BrindlecoveAudioArchiveFallback requested=ogg_opus actual=m4a_aac "
         "reason=ogg_archive_encode_failed"},
        {"ogg and m4a fail", false, false, "wav", "wav_pcm", 1,
         "BrindlecoveAudioArchiveFallback requested=ogg_opus actual=wav_pcm "
         "reason=ogg_and_m4a_archive_encode_failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh home, so the single-entry check at the end sees only this
        // case's file.
        testsupport::resetHome();
        logLines.clear();
        QVariantMap diagnostics;
        platform::Error error;
        const QString source = wavSource();
        const QString saved = LXRecordingArchive::archiveRecording(source, kSession, {}, &diagnostics, &error,
                                                                   encodersWith(c.oggWorks, c.m4aWorks));
        ASSERT_EQ(saved, inFolder(kSession + QLatin1Char('.') + QString::fromLatin1(c.extension)))
            << error.description().toStdString();
        EXPECT_EQ(diagnostics.value(QStringLiteral("audioArchiveFormat")).toString(),
                  QString::fromLatin1(c.format));
        EXPECT_TRUE(diagnostics.value(QStringLiteral("fallbackUsed")).toBool());
        // -11 when only Ogg fails, which is the replaced Ogg encoder's code; 1 when both fail.
        EXPECT_EQ(diagnostics.value(QStringLiteral("errorCode")).toLongLong(), c.errorCode);
        EXPECT_TRUE(logLines.contains(QString::fromLatin1(c.logLine)));
        EXPECT_EQ(modeOf(saved), 0600u);
        // The partial Ogg the failing encoder wrote is gone; only the fallback file remains.
        EXPECT_EQ(visibleAndHidden().size(), 1);
    }
    // The WAV fallback of a WAV source is a plain copy.
    EXPECT_EQ(readAll(inFolder(kSession + QStringLiteral(".wav"))),
              readAll(testsignal::pathInHome(QStringLiteral("archive-source.wav"))));
}

TEST_F(RecordingArchiveTest, AnUnreadableSourceFailsEveryFormatAndLeavesNothing) {
    const QString bogus = testsignal::pathInHome(QStringLiteral("archive-source.ogg"));
    // An .ogg name on 4000 filler bytes: not a valid live Ogg, and unreadable by every encoder.
    writeFile(bogus, QByteArray(4000, 'x'));
    platform::Error error;
    EXPECT_TRUE(LXRecordingArchive::archiveRecording(bogus, kSession, {}, nullptr, &error).isNull());
    // The top-level error names all three formats. Its underlying error is the WAV reader's, the
    // last attempt.
    EXPECT_EQ(error.message, QStringLiteral("Ogg、M4A 和 WAV 历史录音均无法保存。"));
    ASSERT_TRUE(error.underlying);
    EXPECT_EQ(error.underlying->message, QStringLiteral("无法创建 WAV 历史录音读取通道。"));
    EXPECT_TRUE(visibleAndHidden().isEmpty());
    // Nothing was saved, so nothing was announced.
    EXPECT_EQ(changes, 0);

    // A missing source gets its own message, distinct from the all-formats failure.
    EXPECT_TRUE(LXRecordingArchive::archiveRecording(testsignal::pathInHome(QStringLiteral("missing.wav")),
                                                     kSession, {}, nullptr, &error)
                    .isNull());
    EXPECT_EQ(error.message, QStringLiteral("原始录音文件不存在，无法保存。"));
}

TEST_F(RecordingArchiveTest, ANewRecordingReplacesTheOldOneOnlyOnceItIsInPlace) {
    ASSERT_TRUE(LXRecordingArchive::ensureRecordingsDirectory());
    writeFile(inFolder(kSession + QStringLiteral(".m4a")), "older recording");

    // The final name is taken by a folder: the new file cannot be moved in, the old stays.
    QDir().mkpath(inFolder(kSession + QStringLiteral(".ogg/occupied")));
    platform::Error error;
    EXPECT_TRUE(LXRecordingArchive::archiveRecording(wavSource(), kSession, {}, nullptr, &error).isNull());
    // The failed move leaves the older M4A as the session's recording.
    EXPECT_EQ(error.message, QStringLiteral("无法保存 Ogg/Opus 历史录音。"));
    EXPECT_EQ(LXRecordingArchive::recordingPathForSessionIdentifier(kSession),
              inFolder(kSession + QStringLiteral(".m4a")));

    // With the blocking folder gone, the new Ogg moves in and the older M4A is removed, leaving
    // one file for the session.
    QDir(inFolder(kSession + QStringLiteral(".ogg"))).removeRecursively();
    ASSERT_FALSE(LXRecordingArchive::archiveRecording(wavSource(), kSession).isNull());
    EXPECT_EQ(LXRecordingArchive::recordingFiles(), QStringList{inFolder(kSession + QStringLiteral(".ogg"))});
}

TEST_F(RecordingArchiveTest, OnlyFilesNamedLikeRecordingsAreListedCountedOrCleared) {
    const QString chosen = testsupport::homeDirectory() + QStringLiteral("/Music");
    QDir().mkpath(chosen + QStringLiteral("/sub.ogg"));
    ::chmod(QFile::encodeName(chosen).constData(), 0755);
    qputenv("BRINDLECOVE_RECORDINGS_DIRECTORY", chosen.toLocal8Bit());
    // Only abc_-1.wav and S-2.m4a match the recording name pattern. The others have another
    // extension, a hidden name, an extra dot, an upper-case extension or a trailing newline, and
    // sub.ogg is a folder.
    for (const char *name : {"song.mp3", "notes.txt", ".hidden.ogg", "a.b.ogg", "Upper.OGG", "abc_-1.wav",
                             "S-2.m4a", "S-3.ogg\n"})
        writeFile(chosen + QLatin1Char('/') + QLatin1String(name), "12345");
    ASSERT_TRUE(LXRecordingArchive::ensureRecordingsDirectory());
    EXPECT_EQ(modeOf(chosen), 0755u); // a folder the user chose keeps its mode

    EXPECT_EQ(LXRecordingArchive::recordingCount(), 2u);
    EXPECT_EQ(LXRecordingArchive::recordingPathForSessionIdentifier(QStringLiteral("abc_-1")),
              chosen + QStringLiteral("/abc_-1.wav"));
    quint64 count = 0, bytes = 0;
    ASSERT_TRUE(LXRecordingArchive::clearAllRecordings(&count, &bytes));
    EXPECT_EQ(count, 2u);
    // Two files of 5 bytes each.
    EXPECT_EQ(bytes, 10u);
    // Seven of the nine entries remain: the six non-matching files and the sub.ogg folder.
    EXPECT_EQ(QDir(chosen).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 7);

    ASSERT_TRUE(LXRecordingArchive::clearAllRecordings(&count, &bytes));
    EXPECT_EQ(count, 0u);
    // ensureRecordingsDirectory announces no change (see the export test), so both clears
    // announced one each, even the second, which removed nothing.
    EXPECT_EQ(changes, 2);
}

TEST_F(RecordingArchiveTest, SessionIdentifiersBecomeSafeFileNames) {
    const struct {
        const char *identifier;
        const char *safe;
    } cases[] = {
        {"6F9619FF-8B86-D011-B42D-00C04FC964FF", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
        {"../a.b/c d_e", "abcd_e"},
        {"../../", "unknown-session"},
        {"", "unknown-session"},
        {"录音", "unknown-session"},
    };
    // Characters other than ASCII letters, digits, hyphen and underscore are removed. When nothing
    // is left, unknown-session is used.
    for (const auto &c : cases)
        EXPECT_EQ(LXRASafeSessionIdentifier(QString::fromUtf8(c.identifier)), QString::fromLatin1(c.safe))
            << c.identifier;

    // A traversal-only identifier still archives, under the fallback name inside the recordings
    // folder.
    ASSERT_FALSE(LXRecordingArchive::archiveRecording(wavSource(), QStringLiteral("../../")).isNull());
    EXPECT_TRUE(QFile::exists(inFolder(QStringLiteral("unknown-session.ogg"))));
}

TEST_F(RecordingArchiveTest, ExportCopiesUnderANewNumberedNameEachTime) {
    const QString downloads = testsupport::homeDirectory() + QStringLiteral("/Fetched");
    qputenv("BRINDLECOVE_DOWNLOADS_DIRECTORY", downloads.toLocal8Bit());
    platform::Error error(QStringLiteral("untouched"), 0, QString());
    // With no recording for the session, the export returns a null path and leaves the preset
    // error untouched.
    EXPECT_TRUE(LXRecordingArchive::exportRecordingForSessionIdentifier(kSession, {}, &error).isNull());
    EXPECT_EQ(error.domain, QStringLiteral("untouched"));

    ASSERT_TRUE(LXRecordingArchive::ensureRecordingsDirectory());
    writeFile(inFolder(kSession + QStringLiteral(".m4a")), "aac");
    const QDateTime created(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::LocalTime);
    QStringList names;
    // Each export keeps earlier copies: the first takes the timestamp name, later ones add -2, -3.
    for (int i = 0; i < 3; ++i)
        names << QFileInfo(LXRecordingArchive::exportRecordingForSessionIdentifier(kSession, created))
                     .fileName();
    EXPECT_EQ(names, QStringList({QStringLiteral("Brindlecove-20240305-140709.m4a"),
                                  QStringLiteral("Brindlecove-20240305-140709-2.m4a"),
                                  QStringLiteral("Brindlecove-20240305-140709-3.m4a")}));
    EXPECT_EQ(readAll(downloads + QStringLiteral("/Brindlecove-20240305-140709-3.m4a")), "aac");
    // Exports do not announce archive changes.
    EXPECT_EQ(changes, 0);
}

TEST_F(RecordingArchiveTest, DeletingASessionWithoutRecordingSucceedsQuietly) {
    // Deleting a session that has no recording succeeds and announces nothing.
    EXPECT_TRUE(LXRecordingArchive::deleteRecordingForSessionIdentifier(kSession));
    EXPECT_EQ(changes, 0);
    ASSERT_FALSE(LXRecordingArchive::archiveRecording(wavSource(), kSession).isNull());
    EXPECT_TRUE(LXRecordingArchive::deleteRecordingForSessionIdentifier(kSession));
    EXPECT_TRUE(LXRecordingArchive::recordingPathForSessionIdentifier(kSession).isNull());
    // One notification for the archive and one for the deletion.
    EXPECT_EQ(changes, 2);
}

// A recording stopped before its first samples is still archived, though never as an Ogg
// stream the encoder could not end properly.
TEST_F(RecordingArchiveTest, ARecordingWithoutSamplesIsArchivedInAFallbackFormat) {
    const QString source = testsignal::pathInHome(QStringLiteral("no-samples.wav"));
    ASSERT_TRUE(LXWritePCM16WAV(QByteArray(), QUrl::fromLocalFile(source)));
    QVariantMap diagnostics;
    platform::Error error;
    const QString saved = LXRecordingArchive::archiveRecording(source, kSession, {}, &diagnostics, &error);
    ASSERT_FALSE(saved.isEmpty()) << error.description().toStdString();
    // Neither Ogg nor M4A can hold a recording without audio; the WAV keeps it.
    EXPECT_TRUE(saved.endsWith(QStringLiteral(".wav")));
    EXPECT_EQ(diagnostics.value(QStringLiteral("audioArchiveFormat")).toString(), QStringLiteral("wav_pcm"));
    EXPECT_TRUE(diagnostics.value(QStringLiteral("fallbackUsed")).toBool());
}

TEST_F(RecordingArchiveTest, ALinkedRecordingsFolderIsNeitherReadNorChanged) {
    const QString elsewhere = testsupport::homeDirectory() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    const QString victim = elsewhere + QLatin1Char('/') + kSession + QStringLiteral(".ogg");
    writeFile(victim, "someone else's file");
    QDir().mkpath(QFileInfo(folder()).path());
    // The recordings folder path is made a symbolic link to a folder holding a file named like
    // this session's recording.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(folder()).constData()),
              0);

    // Every query behaves as if the folder were empty, and deleting and clearing succeed without
    // touching the link's target.
    EXPECT_TRUE(LXRecordingArchive::recordingPathForSessionIdentifier(kSession).isNull());
    EXPECT_EQ(LXRecordingArchive::recordingCount(), 0u);
    EXPECT_TRUE(LXRecordingArchive::deleteRecordingForSessionIdentifier(kSession));
    quint64 count = 9;
    EXPECT_TRUE(LXRecordingArchive::clearAllRecordings(&count, nullptr));
    EXPECT_EQ(count, 0u);
    platform::Error error;
    // Setting up the folder fails, with ELOOP as the underlying error code.
    EXPECT_FALSE(LXRecordingArchive::ensureRecordingsDirectory(&error));
    ASSERT_TRUE(error.underlying);
    EXPECT_EQ(error.underlying->code, ELOOP);
    EXPECT_TRUE(LXRecordingArchive::archiveRecording(wavSource(), kSession).isNull());

    // The target folder and its file are unchanged, and the refusal was logged.
    EXPECT_EQ(readAll(victim), "someone else's file");
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_FALSE(logLines.filter(QStringLiteral("Brindlecove recordings folder refused: ")).isEmpty());
}
