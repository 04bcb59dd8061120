/*
 * Checks LXHistoryRecord::make, which builds a record from LXHistoryRecordFields. It trims
 * identifiers and labels, checks the identifiers, then the date, then the durations, caps the
 * optional texts without splitting surrogate pairs, and sanitises the diagnostics. Further tests
 * cover equality and hashing by identifier, the visible-text test on the final text, and
 * LXHSanitizedDeveloperDiagnostics with its allowed-key list. validFields returns a set that
 * passes every check, and each test changes only what it checks.
 */
#include "pipeline/LXHistoryDiagnostics.h"
#include "pipeline/LXHistoryRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

LXHistoryRecordFields validFields() {
    LXHistoryRecordFields f;
    f.identifier = QStringLiteral("record-1");
    f.sessionIdentifier = QStringLiteral("session-1");
    f.generation = 3;
    // The current UTC time lies within the accepted years 1 to 9999.
    f.createdAt = QDateTime::currentDateTimeUtc();
    f.rawTranscript = QStringLiteral("raw");
    f.finalText = QStringLiteral("final");
    return f;
}

// Non-finite values for the check that durations must be non-negative finite numbers.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

TEST(LXHistoryRecord, NormalisesItsFields) {
    LXHistoryRecordFields f = validFields();
    // Identifiers, providers and statuses lose surrounding white space, including \n and \t.
    f.identifier = QStringLiteral("  abc  ");
    f.sessionIdentifier = QStringLiteral("\nS\t");
    f.rawTranscript = QStringLiteral("  raw kept as is \n");
    // A null final text or polish level becomes an empty, non-null string. A blank error message
    // becomes null instead.
    f.finalText = QString();
    f.transcribeProvider = QStringLiteral(" openai ");
    f.polishLevel = QString();
    f.insertionStatus = QStringLiteral(" 已插入 ");
    f.status = QStringLiteral("完成\n");
    f.errorMessage = QStringLiteral("   ");
    f.targetApp = QStringLiteral(" Editor ");

    const auto record = LXHistoryRecord::make(f);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->identifier(), QStringLiteral("abc"));
    EXPECT_EQ(record->sessionIdentifier(), QStringLiteral("S"));
    EXPECT_EQ(record->rawTranscript(), QStringLiteral("  raw kept as is \n"));
    EXPECT_FALSE(record->finalText().isNull());
    EXPECT_TRUE(record->finalText().isEmpty());
    EXPECT_EQ(record->transcribeProvider(), QStringLiteral("openai"));
    EXPECT_FALSE(record->polishLevel().isNull());
    EXPECT_EQ(record->insertionStatus(), LXHistoryInsertionStatusInserted);
    EXPECT_EQ(record->status(), LXHistoryStatusCompleted);
    EXPECT_TRUE(record->errorMessage().isNull());
    EXPECT_EQ(record->targetApp(), QStringLiteral("Editor"));
    EXPECT_TRUE(record->developerDiagnostics().isEmpty());
}

// Checks run in a fixed order: identifiers (code 1), date (code 2), durations (code 3). Only the
// first failure is reported, so the first row fails all three checks and still reports code 1.
TEST(LXHistoryRecord, ReportsTheFirstFailingCheck) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Row {
        const char *name;
        QString identifier;
        QString sessionIdentifier;
        QDateTime createdAt;
        double recordingSeconds;
        double totalSeconds;
        qint64 expectedCode; // 0: accepted
    };
    const Row rows[] = {
        {"blank identifier wins over everything", QStringLiteral("  "), QStringLiteral("s"), QDateTime(),
         kNaN, -1, 1},
        {"absent session identifier", QStringLiteral("a"), QString(), now, 0, 0, 1},
        {"bad date wins over bad duration", QStringLiteral("a"), QStringLiteral("s"), QDateTime(), -1, 0, 2},
        {"year 0 in UTC", QStringLiteral("a"), QStringLiteral("s"),
         QDateTime(QDate(1, 1, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600), 0, 0, 2},
        {"year 10000 in UTC", QStringLiteral("a"), QStringLiteral("s"),
         QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC), 0, 0, 2},
        {"negative duration", QStringLiteral("a"), QStringLiteral("s"), now, -0.5, 0, 3},
        {"NaN duration", QStringLiteral("a"), QStringLiteral("s"), now, kNaN, 0, 3},
        {"infinite total", QStringLiteral("a"), QStringLiteral("s"), now, 0, kInfinity, 3},
        {"negative zero passes", QStringLiteral("a"), QStringLiteral("s"), now, -0.0, 0, 0},
    };
    // Indexed by error code; entry 0 stands for an accepted row and is never compared.
    const QString messages[] = {QString(), QStringLiteral("历史记录缺少有效的记录 ID 或会话 ID。"),
                                QStringLiteral("历史记录时间无效。"),
                                QStringLiteral("历史记录耗时必须是非负有限数值。")};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LXHistoryRecordFields f = validFields();
        f.identifier = row.identifier;
        f.sessionIdentifier = row.sessionIdentifier;
        f.createdAt = row.createdAt;
        f.recordingSeconds = row.recordingSeconds;
        f.totalSeconds = row.totalSeconds;
        platform::Error error;
        const auto record = LXHistoryRecord::make(f, &error);
        // A record exists exactly when the expected code is 0.
        EXPECT_EQ(record.has_value(), row.expectedCode == 0);
        if (row.expectedCode != 0) {
            EXPECT_EQ(error.domain, LXHistoryRecordErrorDomain);
            EXPECT_EQ(error.code, row.expectedCode);
            EXPECT_EQ(error.message, messages[row.expectedCode]);
        }
    }
}

TEST(LXHistoryRecord, CapsOptionalTextsWithoutSplittingSurrogatePairs) {
    LXHistoryRecordFields f = validFields();
    // 600 plain units are cut to the 500-unit cap.
    f.errorMessage = QString(600, QLatin1Char('e'));
    f.targetApp = QString(255, QLatin1Char('a')) + QStringLiteral("😀tail");
    const auto record = LXHistoryRecord::make(f);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->errorMessage(), QString(500, QLatin1Char('e')));
    // Unit 256 would be the high half of the emoji: the cut drops the whole pair.
    EXPECT_EQ(record->targetApp(), QString(255, QLatin1Char('a')));

    // Without a surrogate pair at the cut, targetApp keeps exactly 256 units.
    f.targetApp = QString(300, QLatin1Char('t'));
    EXPECT_EQ(LXHistoryRecord::make(f)->targetApp().size(), 256);
}

// Only the identifier takes part in equality and hashing; different text and generation do not
// matter.
TEST(LXHistoryRecord, EqualsAndHashesByIdentifierOnly) {
    LXHistoryRecordFields f = validFields();
    const auto first = LXHistoryRecord::make(f);
    f.finalText = QStringLiteral("something else");
    f.generation = 99;
    const auto second = LXHistoryRecord::make(f);
    f.identifier = QStringLiteral("record-2");
    const auto third = LXHistoryRecord::make(f);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(qHash(*first), qHash(*second));
    EXPECT_FALSE(*first == *third);
}

TEST(LXHistoryRecord, HasGeneratedFinalTextOnlyForVisibleText) {
    LXHistoryRecordFields f = validFields();
    // Line separator U+2028 counts as white space too, so text made only of spaces does not count
    // as generated text.
    f.finalText = QStringLiteral(" \n\t\u2028 ");
    EXPECT_FALSE(LXHistoryRecord::make(f)->hasGeneratedFinalText());
    f.finalText = QStringLiteral(" x ");
    EXPECT_TRUE(LXHistoryRecord::make(f)->hasGeneratedFinalText());
}

TEST(LXHSanitizedDeveloperDiagnostics, KeepsOnlyAllowedScalarEntries) {
    // The 301 units exceed the 300-unit cap for diagnostic strings. The cut at 300 would split the
    // emoji, so the name keeps 299 units.
    const QString longName = QString(299, QLatin1Char('n')) + QStringLiteral("😀");
    const QVariantMap input{
        {QStringLiteral("speechDetected"), true},
        {QStringLiteral("retryCount"), 2},
        {QStringLiteral("compressionRatio"), 0.25},
        {QStringLiteral("inputDeviceName"), QString(400, QLatin1Char('d'))},
        {QStringLiteral("inputDeviceUID"), longName},
        {QStringLiteral("authorization"), QStringLiteral("Bearer sk-secret")},
        {QStringLiteral("fallbackReason"), QVariantMap{{QStringLiteral("nested"), 1}}},
        {QStringLiteral("pasteMethod"), QVariantList{1, 2}},
        {QStringLiteral("networkInterface"), QVariant::fromValue(nullptr)},
        {QStringLiteral("appBuild"), QDateTime::currentDateTimeUtc()},
        {QStringLiteral("memoryPeakBytes"), kInfinity},
        {QStringLiteral("asrModelMs"), kNaN},
    };
    // Booleans, integers, finite doubles and capped strings remain. Keys not on the allowed list,
    // such as authorization, are removed, and so are maps, lists, nulls, dates and non-finite
    // numbers.
    const QVariantMap expected{
        {QStringLiteral("speechDetected"), true},
        {QStringLiteral("retryCount"), 2},
        {QStringLiteral("compressionRatio"), 0.25},
        {QStringLiteral("inputDeviceName"), QString(300, QLatin1Char('d'))},
        {QStringLiteral("inputDeviceUID"), QString(299, QLatin1Char('n'))},
    };
    EXPECT_EQ(LXHSanitizedDeveloperDiagnostics(input).toVariantMap(), expected);
    // The same entries read back from the file, where only JSON values can stand.
    QVariantMap storable = input;
    for (const char *key : {"appBuild", "memoryPeakBytes", "asrModelMs"})
        storable.remove(QLatin1String(key));
    // A JSON object and the same map given as a QVariantMap must sanitise to the same result.
    EXPECT_EQ(LXHSanitizedDeveloperDiagnostics(QJsonObject::fromVariantMap(storable)),
              LXHSanitizedDeveloperDiagnostics(storable));
    EXPECT_TRUE(LXHSanitizedDeveloperDiagnostics(QStringLiteral("not a map")).isEmpty());
    EXPECT_TRUE(LXHSanitizedDeveloperDiagnostics(QVariant()).isEmpty());
    // Pins the allowed list at 103 keys, so any change to the list fails here.
    EXPECT_EQ(LXHistoryDiagnosticsAllowedKeys().size(), 103);
}

TEST(LXHistoryRecord, SanitisesTheDiagnosticsItIsGiven) {
    LXHistoryRecordFields f = validFields();
    f.audioMetrics =
        QVariantMap{{QStringLiteral("retryCount"), 1}, {QStringLiteral("apiKey"), QStringLiteral("x")}};
    const auto record = LXHistoryRecord::make(f);
    // make sanitises audioMetrics as well: apiKey is dropped and retryCount is kept.
    EXPECT_EQ(record->developerDiagnostics(), (QVariantMap{{QStringLiteral("retryCount"), 1}}));
    // Both accessors return the same sanitised map.
    EXPECT_EQ(record->audioMetrics(), record->developerDiagnostics());
}
