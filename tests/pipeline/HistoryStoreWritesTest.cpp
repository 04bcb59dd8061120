#include "HistoryStoreFixture.h"

#include <functional>
#include <limits>

namespace {

// Every field the record holds, and its stored line.
void expectSameRecord(const LXHistoryRecord &loaded, const LXHistoryRecord &made) {
    EXPECT_EQ(loaded.identifier(), made.identifier());
    EXPECT_EQ(loaded.sessionIdentifier(), made.sessionIdentifier());
    EXPECT_EQ(loaded.generation(), made.generation());
    EXPECT_EQ(loaded.createdAt(), made.createdAt());
    EXPECT_EQ(loaded.rawTranscript(), made.rawTranscript());
    EXPECT_EQ(loaded.finalText(), made.finalText());
    EXPECT_EQ(loaded.transcribeProvider(), made.transcribeProvider());
    EXPECT_EQ(loaded.transcribeModel(), made.transcribeModel());
    EXPECT_EQ(loaded.polishProvider(), made.polishProvider());
    EXPECT_EQ(loaded.polishModel(), made.polishModel());
    EXPECT_EQ(loaded.polishLevel(), made.polishLevel());
    EXPECT_EQ(loaded.isRawOnly(), made.isRawOnly());
    EXPECT_EQ(loaded.recordingSeconds(), made.recordingSeconds());
    EXPECT_EQ(loaded.transcribeSeconds(), made.transcribeSeconds());
    EXPECT_EQ(loaded.polishSeconds(), made.polishSeconds());
    EXPECT_EQ(loaded.totalSeconds(), made.totalSeconds());
    EXPECT_EQ(loaded.insertionStatus(), made.insertionStatus());
    EXPECT_EQ(loaded.status(), made.status());
    EXPECT_EQ(loaded.errorMessage().isNull(), made.errorMessage().isNull());
    EXPECT_EQ(loaded.errorMessage(), made.errorMessage());
    EXPECT_EQ(loaded.targetApp(), made.targetApp());
    EXPECT_EQ(loaded.developerDiagnostics(), made.developerDiagnostics());
    EXPECT_EQ(loaded.storedText(), made.storedText());
}

} // namespace

using HistoryStoreWritesTest = HistoryStoreFixture;

// Whatever the store accepts, its next load reads back as it was.
TEST_F(HistoryStoreWritesTest, EveryRecordTheStoreCanHoldLoadsBackEqual) {
    constexpr quint64 largestGeneration = quint64(std::numeric_limits<qint64>::max());
    const struct {
        const char *name;
        std::function<void(LXHistoryRecordFields &)> change;
        qint64 refusedWithCode; // 0: the store holds it
    } cases[] = {
        {"plain", [](LXHistoryRecordFields &) {}, 0},
        {"largest generation", [&](LXHistoryRecordFields &f) { f.generation = largestGeneration; }, 0},
        {"generation 2^63", [&](LXHistoryRecordFields &f) { f.generation = largestGeneration + 1; }, 4},
        {"largest unsigned generation",
         [](LXHistoryRecordFields &f) { f.generation = std::numeric_limits<quint64>::max(); }, 4},
        {"texts with line breaks, quotes, controls and other scripts",
         [](LXHistoryRecordFields &f) {
             f.rawTranscript = QStringLiteral("line\nbreak \"quoted\" \\ back\tslash \u0001");
             f.finalText = QStringLiteral("多语言 🎙️ émigré\r\n\u2028");
             f.polishLevel = QStringLiteral("风格1 · 自然");
             f.errorMessage = QStringLiteral("出错：{\"error\": 1}");
             f.targetApp = QStringLiteral("Text Editor");
         },
         0},
        {"empty texts", [](LXHistoryRecordFields &f) { f.errorMessage = QStringLiteral(""); }, 0},
        {"durations at their extremes",
         [](LXHistoryRecordFields &f) {
             f.recordingSeconds = 0;
             f.transcribeSeconds = 1e-300;
             f.polishSeconds = 0.1;
             f.totalSeconds = 1.7976931348623157e308;
         },
         0},
        {"first storable moment",
         [](LXHistoryRecordFields &f) { f.createdAt = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }, 0},
        {"last storable moment",
         [](LXHistoryRecordFields &f) {
             f.createdAt = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
         },
         0},
        {"raw only with diagnostics",
         [](LXHistoryRecordFields &f) {
             f.rawOnly = true;
             f.audioMetrics = QVariantMap{{QStringLiteral("speechDetected"), true},
                                          {QStringLiteral("asrNetworkMs"), 812},
                                          {QStringLiteral("compressionRatio"), 0.3},
                                          {QStringLiteral("archiveFormat"), QStringLiteral("ogg_opus")}};
         },
         0},
    };
    platform::Defaults &defaults = platform::Defaults::standard();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetHome();
        defaults.set(LXHistoryRetentionPresetsMigrationDefaultsKey, true);
        defaults.set(LXHistoryRetentionDaysDefaultsKey, 0);
        LXHistoryRecordFields fields;
        fields.identifier = QStringLiteral("R");
        fields.sessionIdentifier = QStringLiteral("S");
        fields.createdAt = now;
        fields.generation = 7;
        c.change(fields);
        platform::Error error;
        const std::optional<LXHistoryRecord> made = LXHistoryRecord::make(fields, &error);
        if (c.refusedWithCode) {
            EXPECT_FALSE(made);
            EXPECT_TRUE(error.is(LXHistoryRecordErrorDomain, c.refusedWithCode));
            continue;
        }
        ASSERT_TRUE(made);
        ASSERT_TRUE(makeStore()->appendRecord(made));

        auto reloaded = makeStore();
        EXPECT_FALSE(reloaded->lastLoadError());
        ASSERT_EQ(reloaded->records().size(), 1);
        expectSameRecord(reloaded->records().first(), *made);
    }
}
