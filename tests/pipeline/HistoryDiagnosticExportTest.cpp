/*
 * Tests LXHistoryDiagnosticExporter, which turns history records into one zip: a top folder with a
 * summary manifest and CSV, a folder per record with texts, metadata and any recording, and copies
 * of the global diagnostic files with secrets replaced. The fixture points the application support
 * directory at a temporary logs folder, which the exporter reads global files from, and swaps the
 * recording lookup for a map the tests fill. After an export, leftovers checks that nothing stray
 * remains beside the destination or in the private temporary root. The later tests cover the
 * naming and CSV helpers and the sweep of staging folders left by a killed export.
 */
#include "pipeline/LXHistoryDiagnosticExporter.h"
#include "pipeline/LXHistoryDiagnosticFormat.h"
#include "platform/Paths.h"
#include "platform/SecretRedaction.h"
#include "support/TestEnvironment.h"
#include "support/ZipContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::readZip;
using testsupport::ZipContents;

// Planted in error text, diagnostics and global files; any zip entry that still contains these
// bytes fails the test.
const QByteArray kPlantedKey = "sk-planted-7f3a9c";

// Gives an empty array when the file cannot be opened, so a missing file compares equal to empty
// content.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates parent folders first; the ASSERT only returns from this helper, so callers go on even
// when the write fails.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Invalid JSON or a top-level array yields an empty object, which then fails the key checks
// instead of crashing.
QJsonObject jsonObject(const QByteArray &bytes) {
    return QJsonDocument::fromJson(bytes).object();
}

// Keeps permission and special bits; a failed stat returns 0, which never matches the expected
// 0600.
mode_t modeOf(const QString &path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class HistoryDiagnosticExportTest : public testing::Test {
protected:
    void SetUp() override {
        home = testsupport::homeDirectory();
        outFolder = home + QStringLiteral("/out");
        destination = outFolder + QStringLiteral("/package.zip");
        logFolder = home + QStringLiteral("/logs");
        QDir().mkpath(logFolder);
        // The exporter copies global diagnostic files from this folder, as metrics.json in the
        // first test shows.
        qputenv("BRINDLECOVE_APPLICATION_SUPPORT_DIRECTORY", QFile::encodeName(logFolder));
        tools = LXHistoryDiagnosticExportTools::standard();
        // A session missing from the map yields an empty path, which the exporter treats as a
        // record without a recording.
        tools.recordingPathForSessionIdentifier = [this](const QString &session) {
            return recordings.value(session);
        };
    }
    void TearDown() override { qunsetenv("BRINDLECOVE_APPLICATION_SUPPORT_DIRECTORY"); }

    // Raw text is 原文 plus the identifier and polished text is 润色 plus it; for rec-a each is 8
    // characters, the counts the CSV and metadata checks expect.
    static LXHistoryRecord record(const QString &identifier, const QString &session,
                                  const QDateTime &createdAt,
                                  const std::function<void(LXHistoryRecordFields &)> &adjust = {}) {
        LXHistoryRecordFields fields;
        fields.identifier = identifier;
        fields.sessionIdentifier = session;
        fields.createdAt = createdAt;
        fields.rawTranscript = QStringLiteral("原文 %1").arg(identifier);
        fields.finalText = QStringLiteral("润色 %1").arg(identifier);
        if (adjust)
            adjust(fields);
        return *LXHistoryRecord::make(fields);
    }

    bool exportRecords(const QList<LXHistoryRecord> &records, platform::Error *error = nullptr) {
        return LXHistoryDiagnosticExporter::exportRecords(records, QUrl::fromLocalFile(destination), error,
                                                          tools);
    }

    // What the export may leave beside the destination and in the private temporary root.
    QStringList leftovers() const {
        // Hidden entries are listed too, so a dot-named temporary file beside the package is
        // caught.
        QStringList found = QDir(outFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        found.removeAll(QStringLiteral("package.zip"));
        const QString temporaryRoot = platform::privateTemporaryRoot();
        // Staging folders of an export carry this prefix in the private temporary root; any left
        // after export means cleanup failed.
        found +=
            QDir(temporaryRoot)
                .entryList({QStringLiteral("brindlecove-history-export-*")}, QDir::AllEntries | QDir::Hidden);
        return found;
    }

    QString home, outFolder, destination, logFolder;
    QMap<QString, QString> recordings;
    LXHistoryDiagnosticExportTools tools;
    // Carries milliseconds so createdAt text must keep the .890 fraction.
    const QDateTime when = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
};

// rec-b is listed first yet rec-a gets 000001: records of the same moment are numbered by
// identifier.
TEST_F(HistoryDiagnosticExportTest, PackageHoldsEveryRecordUnderOneTopFolderAndReplacesTheOldFile) {
    writeFile(destination, "older package");
    writeFile(home + QStringLiteral("/rec/S-1.ogg"), "OggS recording bytes");
    recordings.insert(QStringLiteral("S-1"), home + QStringLiteral("/rec/S-1.ogg"));
    writeFile(logFolder + QStringLiteral("/metrics.json"), "[{\"status\":\"完成\"}]\n");
    // Two records of the same moment are numbered by identifier; the second carries the
    // planted key in its error text and in a diagnostic.
    const QList<LXHistoryRecord> records{
        record(QStringLiteral("rec-b"), QStringLiteral("S-2"), when,
               [](LXHistoryRecordFields &f) {
                   // The whole error message is replaced by the generic text, not only the key
                   // inside it.
                   f.errorMessage =
                       QStringLiteral("401 Authorization: Bearer ") + QString::fromLatin1(kPlantedKey);
                   // Comma and quotes force CSV quoting, with each quote doubled, as row 2 shows.
                   f.targetApp = QStringLiteral("Editor, \"quoted\"");
                   f.recordingSeconds = 2.5;
                   // One third prints with 16 significant digits in the CSV, matching the CsvCells
                   // case.
                   f.totalSeconds = 1.0 / 3;
                   f.audioMetrics =
                       QVariantMap{{QStringLiteral("fallbackReason"),
                                    QStringLiteral("api_key=") + QString::fromLatin1(kPlantedKey)},
                                   {QStringLiteral("asrNetworkMs"), 120}};
               }),
        record(QStringLiteral("rec-a"), QStringLiteral("S-1"), when),
    };

    platform::Error error;
    ASSERT_TRUE(exportRecords(records, &error)) << error.description().toStdString();
    // The package replaces the older file and ends up readable only by its owner.
    EXPECT_EQ(modeOf(destination), mode_t(0600));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();

    const ZipContents zip = readZip(destination);
    // The first zip entry is the single top folder; every other name is built from it.
    const QString top = zip.names.value(0);
    ASSERT_TRUE(top.startsWith(QStringLiteral("Brindlecove-history-diagnostics-")) && top.endsWith('/'));
    const QString stamp = LXHDFileDateString(when);
    const QString first = top + QStringLiteral("02-records/000001_%1_rec-a/").arg(stamp);
    const QString second = top + QStringLiteral("02-records/000002_%1_rec-b/").arg(stamp);
    QStringList expected{top,
                         top + QStringLiteral("01-summary/"),
                         top + QStringLiteral("01-summary/manifest.json"),
                         top + QStringLiteral("01-summary/records-summary.csv"),
                         top + QStringLiteral("02-records/"),
                         first,
                         first + QStringLiteral("audio/"),
                         first + QStringLiteral("audio/recording.ogg"),
                         first + QStringLiteral("developer-diagnostics.json"),
                         first + QStringLiteral("metadata.json"),
                         first + QStringLiteral("polished-text.txt"),
                         first + QStringLiteral("raw-transcript.txt"),
                         second,
                         second + QStringLiteral("developer-diagnostics.json"),
                         second + QStringLiteral("metadata.json"),
                         second + QStringLiteral("polished-text.txt"),
                         second + QStringLiteral("raw-transcript.txt"),
                         top + QStringLiteral("03-global-diagnostics/"),
                         top + QStringLiteral("03-global-diagnostics/metrics.json"),
                         top + QStringLiteral("README.md")};
    // Only the top folder's position is fixed, so both lists are sorted; rec-b has no audio folder
    // because S-2 has no recording.
    QStringList names = zip.names;
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);

    for (auto it = zip.files.cbegin(); it != zip.files.cend(); ++it)
        EXPECT_FALSE(it.value().contains(kPlantedKey)) << it.key().toStdString();

    EXPECT_EQ(zip.files.value(first + QStringLiteral("audio/recording.ogg")),
              QByteArray("OggS recording bytes"));
    EXPECT_EQ(zip.files.value(first + QStringLiteral("raw-transcript.txt")),
              QStringLiteral("原文 rec-a").toUtf8());
    EXPECT_EQ(zip.files.value(second + QStringLiteral("polished-text.txt")),
              QStringLiteral("润色 rec-b").toUtf8());
    EXPECT_EQ(zip.files.value(top + QStringLiteral("03-global-diagnostics/metrics.json")),
              QStringLiteral("[{\"status\":\"完成\"}]\n").toUtf8());

    const QJsonObject manifest =
        jsonObject(zip.files.value(top + QStringLiteral("01-summary/manifest.json")));
    // Pins the manifest's key count, so adding a key means updating this test.
    EXPECT_EQ(manifest.size(), 13);
    EXPECT_EQ(manifest.value(QStringLiteral("packageType")).toString(),
              QStringLiteral("brindlecove_history_diagnostics"));
    EXPECT_EQ(manifest.value(QStringLiteral("recordCount")).toInt(), 2);
    EXPECT_EQ(manifest.value(QStringLiteral("recordingCount")).toInt(), 1);
    // rec-b's session S-2 is not in recordings, so it counts as missing.
    EXPECT_EQ(manifest.value(QStringLiteral("missingRecordingCount")).toInt(), 1);
    EXPECT_EQ(manifest.value(QStringLiteral("globalDiagnosticFiles")).toArray(),
              QJsonArray{QStringLiteral("metrics.json")});
    EXPECT_TRUE(manifest.value(QStringLiteral("warnings")).toArray().isEmpty());
    EXPECT_EQ(manifest.value(QStringLiteral("credentialsIncluded")), QJsonValue(false));
    // directory is relative to the top folder without the trailing slash; hasAudio is the number
    // 1, not a boolean.
    const QJsonObject firstEntry = manifest.value(QStringLiteral("records")).toArray().at(0).toObject();
    EXPECT_EQ(firstEntry,
              (QJsonObject{{QStringLiteral("index"), 1},
                           {QStringLiteral("recordIdentifier"), QStringLiteral("rec-a")},
                           {QStringLiteral("sessionIdentifier"), QStringLiteral("S-1")},
                           {QStringLiteral("createdAt"), QStringLiteral("2026-03-04T05:06:07.890Z")},
                           {QStringLiteral("directory"), first.mid(top.size()).chopped(1)},
                           {QStringLiteral("hasAudio"), 1}}));

    const QJsonObject metadata = jsonObject(zip.files.value(first + QStringLiteral("metadata.json")));
    EXPECT_EQ(metadata.size(), 24);
    EXPECT_EQ(metadata.value(QStringLiteral("archivedRecordingFile")).toString(),
              QStringLiteral("audio/recording.ogg"));
    EXPECT_EQ(metadata.value(QStringLiteral("hasArchivedRecording")), QJsonValue(1));
    // 原文 rec-a is 2 + 1 + 5 = 8 characters.
    EXPECT_EQ(metadata.value(QStringLiteral("rawTranscriptCharacterCount")).toInt(), 8);
    const QJsonObject redacted = jsonObject(zip.files.value(second + QStringLiteral("metadata.json")));
    EXPECT_EQ(redacted.value(QStringLiteral("errorMessage")).toString(),
              QStringLiteral("处理失败，请检查服务配置或网络后重试。"));
    const QJsonObject diagnostics =
        jsonObject(zip.files.value(second + QStringLiteral("developer-diagnostics.json")));
    EXPECT_EQ(diagnostics.value(QStringLiteral("asrNetworkMs")).toInt(), 120);
    // The reason survives in some form, while the loop above already proved the key itself is
    // gone.
    EXPECT_FALSE(diagnostics.value(QStringLiteral("fallbackReason")).toString().isEmpty());

    const QString csv =
        QString::fromUtf8(zip.files.value(top + QStringLiteral("01-summary/records-summary.csv")));
    // The CSV ends with a newline, so header plus two rows split into four parts, the last empty.
    const QStringList lines = csv.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << csv.toStdString();
    EXPECT_EQ(lines[0], LXHDCsvHeader());
    // The 8,8 cells match the raw and polished character counts, and the last cell is 1 here and 0
    // for rec-b, like hasAudio.
    EXPECT_EQ(lines[1], QStringLiteral("1,2026-03-04T05:06:07.890Z,rec-a,S-1,,,,,,,0,0,0,0,,,,8,8,1"));
    // Shows quote doubling, recordingSeconds 2.5, totalSeconds one third and the generic error
    // text in place of the original message.
    EXPECT_EQ(lines[2],
              QStringLiteral("2,2026-03-04T05:06:07.890Z,rec-b,S-2,\"Editor, \"\"quoted\"\"\",,,,,,2.5,0,0,"
                             "0.3333333333333333,,,处理失败，请检查服务配置或网络后重试。,8,8,0"));
    EXPECT_EQ(lines[3], QString());
}

// Each writer of a global diagnostic file redacts what it appends, but lines an earlier
// version wrote may still hold a key: the package gets every copy with the keys replaced
// and every other byte as it was.
TEST_F(HistoryDiagnosticExportTest, KeysWrittenByAnEarlierVersionIntoGlobalFilesStayOutOfThePackage) {
    // Registers the key with the secret redaction, so copies of global files replace it; cleared
    // first so no other test's secrets apply.
    platform::forgetSecretsForTesting();
    platform::rememberSecret(QString::fromLatin1(kPlantedKey));
    const QMap<QString, QByteArray> planted{
        {QStringLiteral("recording-protection-metrics.json"),
         "[{\"error\":\"401 for key " + kPlantedKey + "\",\"status\":\"失败\"}]\n"},
        {QStringLiteral("audio-strategy-diagnostics.json"), "{\"reason\":\"key=" + kPlantedKey + "\"}"},
        {QStringLiteral("paste-diagnostics.jsonl"), "{\"n\":1}\n{\"text\":\"" + kPlantedKey + "\"}\n"},
        {QStringLiteral("paste-diagnostics.previous.jsonl"), kPlantedKey + "\r\n\xff\n"},
        {QStringLiteral("metrics.json"), "[]\n"},
    };
    for (auto it = planted.cbegin(); it != planted.cend(); ++it)
        writeFile(logFolder + QLatin1Char('/') + it.key(), it.value());

    platform::Error error;
    // Global files are copied even for an empty record list.
    ASSERT_TRUE(exportRecords({}, &error)) << error.description().toStdString();
    const ZipContents zip = readZip(destination);
    const QString globals = zip.names.value(0) + QStringLiteral("03-global-diagnostics/");
    for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        QByteArray expected = it.value();
        // Each occurrence of the key becomes [REDACTED], in every file.
        expected.replace(kPlantedKey, "[REDACTED]");
        EXPECT_EQ(zip.files.value(globals + it.key()), expected);
        // Redaction happens on the copy; the log file on disk keeps its original bytes.
        EXPECT_EQ(readAll(logFolder + QLatin1Char('/') + it.key()), it.value())
            << "the original is left alone";
    }
    for (auto it = zip.files.cbegin(); it != zip.files.cend(); ++it)
        EXPECT_FALSE(it.value().contains(kPlantedKey)) << it.key().toStdString();
    // Clears the registered key so later tests do not redact it by accident.
    platform::forgetSecretsForTesting();
}

// An empty list still gives all folders, a header-only CSV with its newline and a README built
// with all counts zero.
TEST_F(HistoryDiagnosticExportTest, EmptyListGivesAValidPackage) {
    ASSERT_TRUE(exportRecords({}));
    const ZipContents zip = readZip(destination);
    const QString top = zip.names.value(0);
    EXPECT_TRUE(zip.names.contains(top + QStringLiteral("02-records/")));
    EXPECT_TRUE(zip.names.contains(top + QStringLiteral("03-global-diagnostics/")));
    EXPECT_EQ(zip.files.value(top + QStringLiteral("01-summary/records-summary.csv")),
              (LXHDCsvHeader() + QLatin1Char('\n')).toUtf8());
    EXPECT_EQ(zip.files.value(top + QStringLiteral("README.md")), LXHDReadme(0, 0, 0).toUtf8());
    EXPECT_TRUE(zip.files.value(top + QStringLiteral("README.md"))
                    .contains("本次共导出 0 条历史记录，其中 0 条带录音，0 条没有可用录音。"));
    const QJsonObject manifest =
        jsonObject(zip.files.value(top + QStringLiteral("01-summary/manifest.json")));
    EXPECT_TRUE(manifest.value(QStringLiteral("records")).toArray().isEmpty());
    EXPECT_TRUE(manifest.value(QStringLiteral("globalDiagnosticFiles")).toArray().isEmpty());
}

// A recording without an extension is stored as recording.audio; a recording that cannot be read
// becomes a warning instead of failing the export.
TEST_F(HistoryDiagnosticExportTest, RecordingThatCannotBeCopiedIsAWarningAndOneWithoutExtensionIsKept) {
    writeFile(home + QStringLiteral("/rec/bare"), "bare bytes");
    recordings.insert(QStringLiteral("S-1"), home + QStringLiteral("/rec/bare"));
    recordings.insert(QStringLiteral("S-2"), home + QStringLiteral("/rec/missing.ogg"));
    platform::Error error;
    // b is one second later, so it is record 2 and the manifest's second entry.
    ASSERT_TRUE(exportRecords({record(QStringLiteral("a"), QStringLiteral("S-1"), when),
                               record(QStringLiteral("b"), QStringLiteral("S-2"), when.addSecs(1))},
                              &error))
        << error.description().toStdString();

    const ZipContents zip = readZip(destination);
    const QString top = zip.names.value(0);
    const QString first = top + QStringLiteral("02-records/000001_%1_a/").arg(LXHDFileDateString(when));
    EXPECT_EQ(zip.files.value(first + QStringLiteral("audio/recording.audio")), QByteArray("bare bytes"));

    const QJsonObject manifest =
        jsonObject(zip.files.value(top + QStringLiteral("01-summary/manifest.json")));
    EXPECT_EQ(manifest.value(QStringLiteral("recordingCount")).toInt(), 1);
    const QJsonObject failed = manifest.value(QStringLiteral("records")).toArray().at(1).toObject();
    // The copy error text is shared by the manifest entry, its warning line and the record's
    // metadata, all compared below.
    const QString copyError = failed.value(QStringLiteral("audioCopyError")).toString();
    EXPECT_FALSE(copyError.isEmpty());
    EXPECT_EQ(failed.value(QStringLiteral("hasAudio")), QJsonValue(0));
    EXPECT_EQ(manifest.value(QStringLiteral("warnings")).toArray(),
              QJsonArray{QStringLiteral("记录 b：%1").arg(copyError)});
    // Takes b's folder from the manifest instead of building it from the stamp.
    const QString second = top + failed.value(QStringLiteral("directory")).toString() + QLatin1Char('/');
    const QJsonObject metadata = jsonObject(zip.files.value(second + QStringLiteral("metadata.json")));
    EXPECT_EQ(metadata.value(QStringLiteral("audioCopyError")).toString(), copyError);
    EXPECT_FALSE(metadata.contains(QStringLiteral("archivedRecordingFile")));
}

// Whatever the zip tool reports, the export fails with code 4, keeps the older package and removes
// the partial zip it wrote.
TEST_F(HistoryDiagnosticExportTest, FailedZipLeavesTheOldFileAndNothingElse) {
    struct Case {
        QString toolOutput;
        QString expectedMessage;
    };
    // Tool output is shown after the prefix with its trailing newline dropped; empty output gives
    // the bare sentence; output holding a key is replaced by the generic text.
    const Case cases[] = {
        {QStringLiteral("No space left on device\n"),
         QStringLiteral("压缩历史诊断包失败：No space left on device")},
        {QString(), QStringLiteral("压缩历史诊断包失败。")},
        {QStringLiteral("token=") + QString::fromLatin1(kPlantedKey),
         QStringLiteral("压缩历史诊断包失败：处理失败，请检查服务配置或网络后重试。")},
    };
    for (const Case &c : cases) {
        writeFile(destination, "older package");
        // Writes half a zip at the path it is given before failing, so the test proves that file
        // is removed and the destination left alone.
        tools.writeZip = [&c](const QString &, const QString &zipPath, QString *errorText) {
            QFile partial(zipPath);
            partial.open(QIODevice::WriteOnly);
            partial.write("half a zip");
            *errorText = c.toolOutput;
            return false;
        };
        platform::Error error;
        EXPECT_FALSE(exportRecords({record(QStringLiteral("a"), QStringLiteral("S-1"), when)}, &error));
        EXPECT_TRUE(error.is(LXHistoryDiagnosticExporterErrorDomain, 4)) << error.description().toStdString();
        EXPECT_EQ(error.message, c.expectedMessage);
        EXPECT_EQ(readAll(destination), QByteArray("older package"));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    }
}

// A non-file URL and an empty URL both fail with code 1 before the output folder is created.
TEST_F(HistoryDiagnosticExportTest, DestinationThatIsNotALocalFileIsRefusedBeforeAnythingIsMade) {
    for (const QUrl &url : {QUrl(QStringLiteral("https://example.invalid/package.zip")), QUrl()}) {
        platform::Error error;
        EXPECT_FALSE(LXHistoryDiagnosticExporter::exportRecords({}, url, &error, tools));
        EXPECT_TRUE(error.is(LXHistoryDiagnosticExporterErrorDomain, 1));
        EXPECT_EQ(error.message, QStringLiteral("请选择有效的本地导出位置。"));
    }
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(outFolder));
}

// Runs of slashes and dots become one dash, leading and trailing dashes are dropped, length stops
// at 48, and a name left empty becomes unknown, as for 记录 or /%$#.
TEST(HistoryDiagnosticFormatTest, SafePathComponent) {
    const struct {
        QString identifier;
        QString expected;
    } cases[] = {
        {QStringLiteral("a/b..c"), QStringLiteral("a-b-c")},
        {QStringLiteral("/%$#"), QStringLiteral("unknown")},
        {QString(), QStringLiteral("unknown")},
        {QString(60, QLatin1Char('x')), QString(48, QLatin1Char('x'))},
        {QStringLiteral("--A_1--"), QStringLiteral("A_1")},
        {QStringLiteral("记录"), QStringLiteral("unknown")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXHDSafePathComponent(c.identifier), c.expected) << c.identifier.toStdString();
}

// Doubles print in shortest round-trip form, switching to exponent form for 0.00001 and 1e16; text
// with a quote or newline is wrapped in quotes with inner quotes doubled; a null value gives an
// empty cell.
TEST(HistoryDiagnosticFormatTest, CsvCells) {
    const struct {
        QVariant value;
        QString expected;
    } cases[] = {
        {2.5, QStringLiteral("2.5")},
        {3.0, QStringLiteral("3")},
        {1.0 / 3, QStringLiteral("0.3333333333333333")},
        {0.00001, QStringLiteral("1e-05")},
        {1e16, QStringLiteral("1e+16")},
        {quint64(1000000), QStringLiteral("1000000")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXHDCsvCell(c.value), c.expected) << c.expected.toStdString();
}

} // namespace

// An export killed half-way leaves its staging (texts, recordings) in the private root; the
// next start removes it, and nothing else there: not an export still running, not a link or
// a file under a staging name, not a folder of someone else.
TEST_F(HistoryDiagnosticExportTest, StagingLeftByAKilledExportIsRemovedAndNothingElse) {
    // A killed export's staging under a real staging name is removed by the sweep; a link, a file,
    // a folder with a name that is not a UUID, an unrelated folder and a folder owned by another
    // user all stay.
    const QString root = platform::privateTemporaryRoot();
    ASSERT_FALSE(root.isEmpty());
    const QDateTime beforeTheExport = QDateTime::currentDateTimeUtc();
    // Makes sure the export's staging folder is created strictly after the cutoff.
    QThread::msleep(20);
    QString stagingName;
    const auto writeZip = tools.writeZip;
    tools.writeZip = [&](const QString &packageRoot, const QString &zipPath, QString *errorText) {
        // packageRoot sits one level inside the staging folder, so its parent's name is the
        // staging name.
        stagingName = QFileInfo(QFileInfo(packageRoot).path()).fileName();
        // Begun after the cutoff: a sweep now must leave it alone.
        LXHistoryDiagnosticExporter::removeStaleStagingFolders(beforeTheExport);
        return QFileInfo(packageRoot).isDir() && writeZip(packageRoot, zipPath, errorText);
    };
    ASSERT_TRUE(exportRecords({record(QStringLiteral("R1"), QStringLiteral("S1"), when)}));
    ASSERT_TRUE(stagingName.startsWith(QStringLiteral("brindlecove-history-export-")))
        << stagingName.toStdString();

    const QString elsewhere = home + QStringLiteral("/elsewhere");
    writeFile(elsewhere + QStringLiteral("/keep.txt"), "keep");
    const QString otherStaging =
        QStringLiteral("brindlecove-history-export-0F8FAD5B-D9CB-469F-A165-70867728950E");
    const QString othersStaging =
        QStringLiteral("brindlecove-history-export-7C9E6679-7425-40DE-944B-E07FC1F90AE7");
    // The killed export's own leftovers, under the name an export really uses.
    writeFile(root + QLatin1Char('/') + stagingName +
                  QStringLiteral("/Package/02-records/1/raw-transcript.txt"),
              "secret");
    // A link named like staging that points elsewhere; the sweep must neither remove it nor delete
    // through it.
    ASSERT_TRUE(QFile::link(elsewhere, root + QLatin1Char('/') + otherStaging));
    const struct {
        QString name;
        std::function<void(const QString &path)> make;
    } kept[] = {
        {QStringLiteral("brindlecove-history-export-not-a-uuid"), [](const QString &p) { QDir().mkpath(p); }},
        {QStringLiteral("BrindlecoveAudioSessions"), [](const QString &p) { QDir().mkpath(p); }},
        {QStringLiteral("brindlecove-history-export-9A3E3B4C-1D2E-4F50-8A6B-7C8D9E0F1A2B"),
         [](const QString &p) { writeFile(p, "a file"); }},
    };
    for (const auto &k : kept)
        k.make(root + QLatin1Char('/') + k.name);
    // Only root can give a folder another owner, so that case runs only as root.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        QDir().mkpath(root + QLatin1Char('/') + othersStaging);
        ASSERT_EQ(
            ::chown(QFile::encodeName(root + QLatin1Char('/') + othersStaging).constData(), 65534, 65534), 0);
    }

    // A cutoff one second ahead makes every entry old enough, so only the type and ownership
    // checks decide what stays.
    LXHistoryDiagnosticExporter::removeStaleStagingFolders(QDateTime::currentDateTimeUtc().addSecs(1));

    EXPECT_FALSE(QFileInfo::exists(root + QLatin1Char('/') + stagingName));
    EXPECT_TRUE(QFileInfo(root + QLatin1Char('/') + otherStaging).isSymLink()) << "a link is not removed";
    EXPECT_EQ(readAll(elsewhere + QStringLiteral("/keep.txt")), "keep") << "nor followed";
    for (const auto &k : kept)
        EXPECT_TRUE(QFileInfo::exists(root + QLatin1Char('/') + k.name)) << k.name.toStdString();
    if (asRoot) {
        EXPECT_TRUE(QFileInfo::exists(root + QLatin1Char('/') + othersStaging));
    }
}
