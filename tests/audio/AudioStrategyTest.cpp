/*
 * Tests how LXAudioStrategy picks an audio transport for a provider and model, the per-pair Opus
 * capability records it keeps in platform::Defaults, its diagnostics file, and the private
 * temporary folders it creates, marks, removes and sweeps. plan reads the record stored under
 * LXAudioCapabilityKey for the pair, so tests that set, mark or remove that record steer what plan
 * returns. markOpusRejected and markOpusSuccess write the record; reading a record whose cool-down
 * has ended writes it back as available without its end time. The temporary-audio tests backdate
 * files with utimensat and plant symbolic links, to check that removal and sweeping stay inside
 * temporaryAudioRoot and remove links rather than follow them.
 */
#include "audio/LXAudioStrategy.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include "Signals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empty map when no record is stored for the pair, so value() lookups on it yield invalid
// variants.
QVariantMap storedCapability(const QString &provider, const QString &model) {
    return platform::Defaults::standard().map(LXAudioCapabilityKey(provider, model)).value_or(QVariantMap());
}

// Current Unix time in seconds plus offset, the unit the stored cooldownUntil, failedAt and
// lastSuccessAt values use; secondsFromNow(86400) is one day ahead.
double secondsFromNow(double offset) {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 + offset;
}

} // namespace

// Each row gives provider, model, encoder availability and whether the pair is cooling down, then
// the expected plan. Apple speech in the provider or the model wins over the local-engine rule; a
// provider with blanks and capitals is still classed as local; when the encoder is missing its
// reason is reported even though a cool-down also applies.
TEST(AudioTransportPlan, ChoosesTransportByProviderClassEncoderAndCooldown) {
    struct Case {
        const char *name;
        QString provider, model;
        bool encoderAvailable;
        bool coolingDown;
        QString requested, actual, reason, state;
        bool supportsOpus, requiresPCM, fallbackUsed;
    };
    const QString opus = LXAudioTransportOggOpus, pcm = LXAudioTransportPCMWAV,
                  buffer = LXAudioTransportApplePCMBuffer;
    const Case cases[] = {
        {"apple speech", "apple-speech", "anything", true, false, buffer, buffer,
         "apple_speech_requires_buffer", "available", false, true, false},
        {"macOS Speech model", "openai", "macOS Speech", true, false, buffer, buffer,
         "apple_speech_requires_buffer", "available", false, true, false},
        {"apple anywhere wins over local", "my-apple-local", "m", true, false, buffer, buffer,
         "apple_speech_requires_buffer", "available", false, true, false},
        {"local engine", "lx-local-b", "small", true, false, pcm, pcm, "local_model_requires_pcm",
         "available", false, true, false},
        {"blanks and capitals", " Whisper Q5 ", "x", true, false, pcm, pcm, "local_model_requires_pcm",
         "available", false, true, false},
        {"cloud with Opus", "aliyun-qwen", "fun-asr-realtime", true, false, opus, opus, "", "available", true,
         false, false},
        {"encoder missing hides the cool-down", "groq", "whisper", false, true, opus, pcm,
         "opus_encoder_unavailable", "encoderUnavailable", true, false, true},
        {"cooling down", "groq", "whisper", true, true, opus, pcm, "provider_rejected_opus", "coolingDown",
         true, false, true},
    };
    for (const Case &c : cases) {
        // Removing the record first keeps one case's cool-down from leaking into the next, since
        // two rows share the groq/whisper pair; only cooling rows then mark a rejection.
        platform::Defaults::standard().remove(LXAudioCapabilityKey(c.provider, c.model));
        if (c.coolingDown)
            LXAudioStrategy::markOpusRejected(c.provider, c.model, QString());
        const LXAudioTransportPlan plan =
            LXAudioStrategy::plan(c.provider, c.model, true, c.encoderAvailable);
        EXPECT_EQ(plan.requestedTransport, c.requested) << c.name;
        EXPECT_EQ(plan.actualTransport, c.actual) << c.name;
        EXPECT_EQ(plan.fallbackReason, c.reason) << c.name;
        EXPECT_EQ(plan.opusCapabilityState, c.state) << c.name;
        EXPECT_EQ(plan.supportsOpus, c.supportsOpus) << c.name;
        EXPECT_EQ(plan.requiresPCM, c.requiresPCM) << c.name;
        EXPECT_EQ(plan.fallbackUsed, c.fallbackUsed) << c.name;
        EXPECT_TRUE(plan.realtime) << c.name;
        EXPECT_EQ(plan.archiveFormat, QStringLiteral("ogg_opus")) << c.name;
    }
    // A null provider comes back as an empty but non-null string, and realtime follows the third
    // argument, here false.
    const LXAudioTransportPlan absent = LXAudioStrategy::plan(QString(), QString(), false, true);
    EXPECT_TRUE(absent.provider.isEmpty() && !absent.provider.isNull());
    EXPECT_FALSE(absent.realtime);
}

// Keys are lowercased, a slash and a space become a hyphen, CJK text is kept, and an empty model
// becomes unknown.
TEST(AudioTransportPlan, CapabilityKeysUseSafeComponents) {
    EXPECT_EQ(LXAudioCapabilityKey(QStringLiteral("Aliyun-Qwen"), QStringLiteral("Qwen/Qwen3-8B")),
              QStringLiteral("audioOpusCapability.v1.aliyun-qwen.qwen-qwen3-8b.ogg_opus"));
    EXPECT_EQ(LXAudioCapabilityKey(QStringLiteral("openai"), QString()),
              QStringLiteral("audioOpusCapability.v1.openai.unknown.ogg_opus"));
    EXPECT_EQ(LXAudioSafeComponent(QStringLiteral("语音 模型")), QStringLiteral("语音-模型"));
}

// Two rejections give failureCount 2 and a cool-down ending about 86400 seconds from now, within 5
// seconds; plan reports that end as a QDateTime.
TEST(OpusCapability, RejectionCoolsDownForADayAndSuccessClearsIt) {
    const QString provider = QStringLiteral("groq"), model = QStringLiteral("whisper-large-v3");
    LXAudioStrategy::markOpusRejected(provider, model, QString());
    LXAudioStrategy::markOpusRejected(provider, model, QString());
    QVariantMap record = storedCapability(provider, model);
    EXPECT_EQ(record.value("state"), QStringLiteral("coolingDown"));
    EXPECT_EQ(record.value("reason"), QStringLiteral("provider_rejected_opus"));
    EXPECT_EQ(record.value("failureCount").toInt(), 2);
    EXPECT_NEAR(record.value("cooldownUntil").toDouble(), secondsFromNow(86400), 5);

    const LXAudioTransportPlan plan = LXAudioStrategy::plan(provider, model, false, true);
    EXPECT_NEAR(double(plan.opusCooldownUntil.toMSecsSinceEpoch()) / 1000, secondsFromNow(86400), 5);
    // Another model of the same provider has no record, so it still plans Ogg Opus.
    EXPECT_EQ(
        LXAudioStrategy::plan(QStringLiteral("groq"), QStringLiteral("other"), false, true).actualTransport,
        LXAudioTransportOggOpus)
        << "each pair has its own record";

    // Success resets the state and count, drops reason and cooldownUntil, and stamps lastSuccessAt
    // with the current time.
    LXAudioStrategy::markOpusSuccess(provider, model);
    record = storedCapability(provider, model);
    EXPECT_EQ(record.value("state"), QStringLiteral("available"));
    EXPECT_EQ(record.value("failureCount").toInt(), 0);
    EXPECT_FALSE(record.contains("reason"));
    EXPECT_FALSE(record.contains("cooldownUntil"));
    EXPECT_NEAR(record.value("lastSuccessAt").toDouble(), secondsFromNow(0), 5);
}

// A cool-down that has ended, or one with no end, is treated as over and written back as
// available. An end stored as numeric text is still read as a time, and a cool-down ten minutes
// into its day keeps PCM. A value that is not a map, or a state that is not text, is ignored and
// Opus is planned; write-back is not checked for those rows.
TEST(OpusCapability, StoredRecordsAreReadLeniently) {
    struct Case {
        const char *name;
        QVariant stored;
        QString planned;
        bool writtenBackAvailable;
    };
    const QVariantMap ended{{"state", "coolingDown"},
                            {"cooldownUntil", secondsFromNow(-60)},
                            {"failedAt", secondsFromNow(-86460)},
                            {"reason", "http_415"},
                            {"failureCount", 3}};
    const Case cases[] = {
        {"cool-down ended", ended, LXAudioTransportOggOpus, true},
        {"cooling down without an end", QVariantMap{{"state", "coolingDown"}}, LXAudioTransportOggOpus, true},
        {"end as numeric text", QVariantMap{{"state", "coolingDown"}, {"cooldownUntil", "4102444800"}},
         LXAudioTransportPCMWAV, false},
        {"rejected ten minutes ago",
         QVariantMap{{"state", "coolingDown"}, {"cooldownUntil", secondsFromNow(86400 - 600)}},
         LXAudioTransportPCMWAV, false},
        {"not a dictionary", QStringLiteral("coolingDown"), LXAudioTransportOggOpus, false},
        {"state not a text", QVariantMap{{"state", 7}}, LXAudioTransportOggOpus, false},
    };
    const QString provider = QStringLiteral("openai"), model = QStringLiteral("gpt-4o-transcribe");
    for (const Case &c : cases) {
        // Each case overwrites the stored record directly, bypassing markOpusRejected, so
        // malformed records can be planted.
        platform::Defaults::standard().set(LXAudioCapabilityKey(provider, model), c.stored);
        EXPECT_EQ(LXAudioStrategy::plan(provider, model, false, true).actualTransport, c.planned) << c.name;
        if (c.writtenBackAvailable) {
            const QVariantMap record = storedCapability(provider, model);
            EXPECT_EQ(record.value("state"), QStringLiteral("available")) << c.name;
            EXPECT_FALSE(record.contains("cooldownUntil")) << c.name;
        }
    }
    // Reading through capability alone, without plan, also rewrites an ended record, but keeps
    // reason, failureCount and failedAt.
    platform::Defaults::standard().set(LXAudioCapabilityKey(provider, model), ended);
    LXAudioStrategy::capability(provider, model);
    const QVariantMap kept = storedCapability(provider, model);
    EXPECT_EQ(kept.value("reason"), QStringLiteral("http_415"));
    EXPECT_EQ(kept.value("failureCount").toInt(), 3);
    EXPECT_TRUE(kept.contains("failedAt"));
}

// resetAllOpusCooling removes every capability key while other settings such as polishLevel stay,
// and records a diagnostic event for the reset.
TEST(OpusCapability, ResetAllRemovesOnlyCapabilityKeys) {
    LXAudioStrategy::markOpusRejected(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x"));
    platform::Defaults::standard().set(QStringLiteral("polishLevel"), 2);
    LXAudioStrategy::resetAllOpusCooling();
    EXPECT_FALSE(platform::Defaults::standard().hasStoredValue(LXAudioCapabilityKey("a", "b")));
    EXPECT_TRUE(platform::Defaults::standard().hasStoredValue(QStringLiteral("polishLevel")));
    EXPECT_EQ(LXAudioStrategy::latestDiagnostic()->value("event"), QStringLiteral("opus_cooling_reset_all"));
}

// The extension match ignores case; .flac and a name without an extension both fall back to
// application/octet-stream.
TEST(AudioStrategy, ContentTypesByExtension) {
    const std::pair<const char *, const char *> cases[] = {
        {"a.OGG", "audio/ogg"},
        {"a.Opus", "audio/ogg"},
        {"a.wav", "audio/wav"},
        {"a.m4a", "audio/mp4"},
        {"a.mp3", "audio/mpeg"},
        {"a.aac", "audio/aac"},
        {"a.webm", "audio/webm"},
        {"a.flac", "application/octet-stream"},
        {"noextension", "application/octet-stream"},
    };
    for (const auto &[file, type] : cases)
        EXPECT_EQ(LXAudioStrategy::contentTypeForAudioFile(QString::fromLatin1(file)),
                  QString::fromLatin1(type))
            << file;
}

// A file holding an object instead of an array is replaced. Of 501 records only the newest 500
// remain, so index 0 is dropped and the file runs from 1 to 500; each record gets a recordedAt in
// ISO form ending in Z.
TEST(AudioStrategyDiagnostics, KeepsTheNewest500AndReplacesDamagedContent) {
    const QString path = LXAudioStrategy::diagnosticsFilePath();
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(R"({"not": "an array"})");
    damaged.close();

    for (int i = 0; i < 501; ++i)
        LXAudioStrategy::recordDiagnostic({{"event", "test"}, {"index", i}});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray events = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(events.size(), 500);
    EXPECT_EQ(events.first()["index"].toInt(), 1);
    EXPECT_EQ(events.last()["index"].toInt(), 500);
    EXPECT_TRUE(QDateTime::fromString(events.last()["recordedAt"].toString(), Qt::ISODate).isValid());
    EXPECT_TRUE(events.last()["recordedAt"].toString().endsWith('Z'));
}

// Opening a FIFO for writing blocks until a reader opens it; the test requires recordDiagnostic to
// return anyway and leave a regular file in the pipe's place, with the event also held as the
// latest diagnostic.
TEST(AudioStrategyDiagnostics, APipeAtTheFileIsReplacedWithoutWaiting) {
    const QString path = LXAudioStrategy::diagnosticsFilePath();
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    LXAudioStrategy::recordDiagnostic({{"event", "test"}}); // nobody writes to the pipe
    ASSERT_TRUE(LXAudioStrategy::latestDiagnostic());
    EXPECT_EQ(LXAudioStrategy::latestDiagnostic()->value("event"), QStringLiteral("test"));
    EXPECT_TRUE(QFileInfo(path).isFile());
}

// Helpers for the temporary-audio tests. An ASSERT inside them returns only from the helper, not
// from the test.
class TemporaryAudio : public testing::Test {
protected:
    // Sets access and modification times to seconds ago; AT_SYMLINK_NOFOLLOW changes a link's own
    // times, leaving its target's alone.
    static void age(const QString &path, qint64 seconds) {
        const timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    static void write(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// The session id is lowercased for the folder name, which sits directly under temporaryAudioRoot
// inside the private temporary root, with mode 0700. The .active marker holds the id as given plus
// a newline.
TEST_F(TemporaryAudio, FoldersAreNamedSafelyAndMarked) {
    platform::Error error;
    const QString folder =
        LXAudioStrategy::createTemporarySessionDirectory(QStringLiteral("history-ABC"), &error);
    ASSERT_FALSE(folder.isEmpty()) << error.description().toStdString();
    EXPECT_EQ(folder, LXAudioStrategy::temporaryAudioRoot() + QStringLiteral("/history-abc"));
    EXPECT_TRUE(folder.startsWith(platform::privateTemporaryRoot())) << "never the shared /tmp";
    struct stat status {};
    ::stat(QFile::encodeName(folder).constData(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    QFile marker(folder + QStringLiteral("/.active"));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), QByteArray("history-ABC\n"));

    // An empty id gets a generated 36-character folder name and a marker holding only a newline.
    const QString unnamed = LXAudioStrategy::createTemporarySessionDirectory(QString());
    EXPECT_EQ(QFileInfo(unnamed).fileName().size(), 36);
    QFile emptyMarker(unnamed + QStringLiteral("/.active"));
    ASSERT_TRUE(emptyMarker.open(QIODevice::ReadOnly));
    EXPECT_EQ(emptyMarker.readAll(), QByteArray("\n"));
}

// TRUE in the keep variable keeps the folder, so the value is matched without regard to case; yes
// does not count and the folder is removed. The bytes total is the 100-byte audio plus the 4-byte
// marker holding job and a newline.
TEST_F(TemporaryAudio, RemovalCountsFilesAndHonoursTheKeepSwitch) {
    const QString folder = LXAudioStrategy::createTemporarySessionDirectory(QStringLiteral("job"));
    write(folder + QStringLiteral("/audio.wav"), QByteArray(100, 'a'));

    qputenv("BRINDLECOVE_KEEP_TEMP_AUDIO", "TRUE");
    EXPECT_EQ(LXAudioStrategy::removeTemporarySessionDirectory(folder).value("result"),
              QStringLiteral("kept_for_debug"));
    EXPECT_TRUE(QFileInfo::exists(folder));
    qputenv("BRINDLECOVE_KEEP_TEMP_AUDIO", "yes");
    const QVariantMap result = LXAudioStrategy::removeTemporarySessionDirectory(folder);
    qunsetenv("BRINDLECOVE_KEEP_TEMP_AUDIO");

    EXPECT_EQ(result.value("result"), QStringLiteral("success"));
    EXPECT_EQ(result.value("removed").toULongLong(), 2u) << "the marker and the audio";
    EXPECT_EQ(result.value("bytes").toULongLong(), 100u + 4u);
    EXPECT_EQ(result.value("errorCode").toLongLong(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Removing a folder that is already gone still succeeds with nothing removed, while an empty
    // path is reported as kept_for_debug.
    const QVariantMap again = LXAudioStrategy::removeTemporarySessionDirectory(folder);
    EXPECT_EQ(again.value("result"), QStringLiteral("success"));
    EXPECT_EQ(again.value("removed").toULongLong(), 0u);
    EXPECT_EQ(LXAudioStrategy::removeTemporarySessionDirectory(QString()).value("result"),
              QStringLiteral("kept_for_debug"));
}

// A folder outside temporaryAudioRoot is refused with a non-zero error code and left in place.
TEST_F(TemporaryAudio, RemovalRefusesFoldersOutsideTheRoot) {
    const QString outside = testsignal::pathInHome(QStringLiteral("documents"));
    QDir().mkpath(outside);
    const QVariantMap result = LXAudioStrategy::removeTemporarySessionDirectory(outside);
    EXPECT_EQ(result.value("result"), QStringLiteral("failed"));
    EXPECT_NE(result.value("errorCode").toLongLong(), 0);
    EXPECT_TRUE(QFileInfo::exists(outside));
}

// Five entries: an expired session whose marker and folder are three days old and which holds a
// link outside; an active session whose folder is two days old but whose marker is an hour old; a
// fresh session; an unmarked two-day-old folder; and a three-day-old link planted in the root. The
// sweep must remove the expired session, the unmarked folder and the link, skip only the active
// session, and leave the link target's file untouched.
TEST_F(TemporaryAudio, SweepRemovesExpiredEntriesWithoutFollowingLinks) {
    const QString root = LXAudioStrategy::temporaryAudioRoot();
    const QString outside = testsignal::pathInHome(QStringLiteral("precious"));
    QDir().mkpath(outside);
    write(outside + QStringLiteral("/keep.txt"), "mine");

    const QString expired = LXAudioStrategy::createTemporarySessionDirectory(QStringLiteral("expired"));
    write(expired + QStringLiteral("/a.wav"), QByteArray(10, 'a'));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(expired + QStringLiteral("/inner-link")).constData()),
              0);
    age(expired + QStringLiteral("/.active"), 3 * 86400);
    age(expired, 3 * 86400);

    const QString active = LXAudioStrategy::createTemporarySessionDirectory(QStringLiteral("active"));
    age(active, 2 * 86400);
    age(active + QStringLiteral("/.active"), 3600);

    const QString fresh = LXAudioStrategy::createTemporarySessionDirectory(QStringLiteral("fresh"));
    const QString unmarked = root + QStringLiteral("/unmarked");
    QDir().mkpath(unmarked);
    age(unmarked, 2 * 86400);

    const QString plantedLink = root + QStringLiteral("/planted");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(plantedLink).constData()),
              0);
    age(plantedLink, 3 * 86400);

    const QVariantMap result = LXAudioStrategy::cleanupExpiredTemporaryAudio();
    EXPECT_EQ(result.value("result"), QStringLiteral("success"));
    EXPECT_EQ(result.value("activeSkipped").toULongLong(), 1u);
    EXPECT_FALSE(QFileInfo::exists(expired));
    EXPECT_FALSE(QFileInfo::exists(unmarked));
    EXPECT_FALSE(QFileInfo(plantedLink).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(active));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")))
        << "a link is removed, never followed";
    EXPECT_EQ(LXAudioStrategy::latestDiagnostic()->value("event"), QStringLiteral("temp_cleanup_startup"));
}

// The sessions root itself is replaced by a link to a folder outside. Sweeping, removing a session
// through the link and creating a new session must each refuse, the last two with ELOOP, and at
// least two log lines must name the link.
TEST_F(TemporaryAudio, ALinkedSessionsFolderIsRefusedAndItsTargetUntouched) {
    const QString outside = testsignal::pathInHome(QStringLiteral("precious"));
    const QString victim = outside + QStringLiteral("/old-session/keep.txt");
    QDir().mkpath(QFileInfo(victim).path());
    write(victim, "mine");
    age(QFileInfo(victim).path(), 3 * 86400);
    const QString sessions = LXAudioStrategy::temporaryAudioRoot();
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(sessions).constData()), 0);

    QStringList lines;
    // The observer is unset again before lines goes out of scope, so later log lines do not reach
    // this lambda.
    platform::setLogObserver([&](const QString &line) { lines << line; });
    const QVariantMap sweep = LXAudioStrategy::cleanupExpiredTemporaryAudio();
    const QVariantMap removal =
        LXAudioStrategy::removeTemporarySessionDirectory(sessions + QStringLiteral("/old-session"));
    platform::Error error;
    const QString created = LXAudioStrategy::createTemporarySessionDirectory(QStringLiteral("job"), &error);
    platform::setLogObserver({});

    EXPECT_EQ(sweep.value("result"), QStringLiteral("failed"));
    EXPECT_EQ(removal.value("result"), QStringLiteral("failed"));
    EXPECT_EQ(removal.value("errorCode").toLongLong(), ELOOP);
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(error.code, ELOOP);
    EXPECT_TRUE(lines.filter(QStringLiteral("refusing to follow a symbolic link at ") + sessions).size() >= 2)
        << lines.join('\n').toStdString();
    // The target's old session and its file survive, and nothing new was created beside it.
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("old-session")});
}
