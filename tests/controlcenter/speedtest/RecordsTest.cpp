/*
 * Checks the speed-test record helpers and the metric table's column widths: provider
 * abbreviations, model labels, second formatting, the summary of a record list, the filter options
 * taken from records, and the rows shown through both filters. Records are maps built by the
 * record helper below and passed straight to the functions under test. One test instead saves 150
 * of them through the metrics file and reads them back through the loader, which keeps the newest
 * hundred. The abbreviation test writes a custom-provider list into the standard defaults and
 * removes it before it returns.
 */
#include "controlcenter/speedtest/LXCCMetricTableViews.h"
#include "controlcenter/speedtest/LXCCSpeedtestRecords.h"
#include "pipeline/LXMetricsFile.h"
#include "platform/Defaults.h"
#include "platform/UiFont.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Converts a UTF-8 literal so the Chinese expected texts compare as QString.
QString u(const char *text) {
    return QString::fromUtf8(text);
}

// Builds one stored record with a fixed time. A total left as an invalid QVariant stands for a
// record with no total, and the default status is the completed one.
QVariantMap record(const char *transcribeProvider, const char *transcribeModel, const char *chatProvider,
                   const char *polishModel, const QVariant &total = QVariant(), const char *status = "完成") {
    return {{"time", "12-01 10:00:00"},
            {"transcribeProvider", u(transcribeProvider)},
            {"transcribeModel", u(transcribeModel)},
            {"chatProvider", u(chatProvider)},
            {"polishModel", u(polishModel)},
            {"totalSeconds", total},
            {"status", u(status)}};
}

// Known provider ids map to fixed abbreviations. Any other id is trimmed, lowercased and cut to
// its first three characters, as "  OpenAI " and "MyProvider" show. Digits are kept as they are,
// and an empty id gives the dash.
TEST(SpeedtestRecords, ProviderAbbreviations) {
    const struct {
        const char *provider;
        const char *abbreviation;
    } cases[] = {
        {"aliyun-qwen", "通义"},
        {"apple-speech", "本机"},
        {"aqua", "aqu"},
        {"comfly", "com"},
        {"deepseek", "dee"},
        {"groq", "gro"},
        {"mimo", "mim"},
        {"openai", "ope"},
        {"openrouter", "ope"},
        {"siliconflow", "硅基"},
        {"volcengine-ark", "火山"},
        {"volcengine-doubao", "火山"},
        {"yunwu", "yun"},
        {"lx-local-a", "本地"},
        {"lx-local-b", "本地"},
        {"custom-1", "自定"},
        {"已跳过", "已跳"},
        {"MyProvider", "myp"},
        {"", "—"},
        {"123-45", "123"},
        {"  OpenAI ", "ope"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.provider);
        EXPECT_EQ(LXCCProviderAbbreviation(u(c.provider)), u(c.abbreviation));
    }
    // A null QString is treated like the empty one and gets the same dash.
    EXPECT_EQ(LXCCProviderAbbreviation(QString()), u("—"));

    // A user-added provider is abbreviated from the name the user gave it.
    platform::Defaults::standard().set(
        u("customTranscribeProvidersV1"),
        QVariantList{QVariantMap{{"id", u("custom-1")}, {"name", u("我的渠道")}},
                     QVariantMap{{"id", u("custom-2")}, {"name", u("Acme Cloud")}}});
    // Once the list is stored, custom-1 is abbreviated from its stored name instead of the fixed
    // custom abbreviation checked above. A Latin name gives three lowercase letters, as custom-2
    // shows inside the model label.
    EXPECT_EQ(LXCCProviderAbbreviation(u("custom-1")), u("我的"));
    EXPECT_EQ(LXCCModelWithProvider(u("asr-1"), u("custom-2")), u("asr-1 (acm)"));
    // Removed so the stored list is not left in the shared defaults for later tests.
    platform::Defaults::standard().remove(u("customTranscribeProvidersV1"));
}

// A model label puts the provider abbreviation in parentheses after the model. Some providers
// replace whatever model was recorded with a fixed name, and an empty model or provider shows the
// dash.
TEST(SpeedtestRecords, ModelTextsAndSeconds) {
    const struct {
        const char *model;
        const char *provider;
        const char *text;
    } models[] = {
        {"gpt-4o-mini", "comfly", "gpt-4o-mini (com)"},
        {"anything", "apple-speech", "本机语音识别 (本机)"},
        {"x", "lx-local-b", "本地转写模型 B (本地)"},
        {"已跳过", "已跳过", "已跳过 (已跳)"},
        {"", "openai", "— (ope)"},
        {"whisper-1", "", "whisper-1 (—)"},
    };
    for (const auto &c : models) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LXCCModelWithProvider(u(c.model), u(c.provider)), u(c.text));
    }
    // Seconds get two decimals and an s suffix. Numeric strings are parsed and a non-numeric
    // string reads as zero. Invalid, null and list values give an empty string.
    const struct {
        QVariant value;
        const char *text;
    } seconds[] = {{1.234, "1.23s"},     {2, "2.00s"},     {"0.5", "0.50s"},
                   {"abc", "0.00s"},     {QVariant(), ""}, {QVariant::fromValue(nullptr), ""},
                   {QVariantList{1}, ""}};
    for (const auto &c : seconds) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LXCCSecondsString(c.value), u(c.text));
    }
}

TEST(SpeedtestRecords, Summary) {
    // In the second case the totals 2, 0 and 4 count as three samples, but only the nonzero ones
    // are averaged: (2 + 4) / 2 = 3.00 s. With no nonzero total the average is the dash. A failed
    // status counts as a failure and a cancelled one does not, yet both totals are averaged: (1 +
    // 2) / 2 = 1.50 s.
    const struct {
        const char *name;
        QVariantList records;
        const char *samples;
        const char *average;
        const char *failures;
    } cases[] = {
        {"none", {}, "0 次", "—", "0 次"},
        {"zeros are not averaged",
         {record("openai", "whisper-1", "openai", "gpt", 2),
          record("openai", "whisper-1", "openai", "gpt", 0),
          record("openai", "whisper-1", "openai", "gpt", 4)},
         "3 次",
         "3.00 s",
         "0 次"},
        {"only zero or missing totals",
         {record("openai", "w", "openai", "g", 0), record("openai", "w", "openai", "g")},
         "2 次",
         "—",
         "0 次"},
        {"failed counts, cancelled does not",
         {record("openai", "w", "openai", "g", 1, "失败"), record("openai", "w", "openai", "g", 2, "取消")},
         "2 次",
         "1.50 s",
         "1 次"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LXCCSpeedtestSummary summary = LXCCSummarizeMetricsRecords(c.records);
        EXPECT_EQ(summary.samples, u(c.samples));
        EXPECT_EQ(summary.averageTotal, u(c.average));
        EXPECT_EQ(summary.failures, u(c.failures));
    }
}

// Options start with the all-models entry, then one label per distinct model in the order first
// seen. The empty transcribe model and the non-map entry offer nothing. The last record's gpt
// polish model, recorded with an empty provider, is not offered either.
TEST(SpeedtestRecords, FiltersOfferModelsInOrderOfFirstAppearance) {
    const QVariantList records = {
        record("openai", "whisper-1", "deepseek", "deepseek-chat"),
        record("aliyun-qwen", "paraformer", "已跳过", "已跳过"),
        record("openai", "", "deepseek", "deepseek-chat"),
        QStringLiteral("not a row"),
        record("openai", "whisper-1", "", "gpt"),
    };
    EXPECT_EQ(LXCCSpeedFilterOptions(true, records),
              (QStringList{u("全部转写模型"), u("whisper-1 (ope)"), u("paraformer (通义)")}));
    EXPECT_EQ(LXCCSpeedFilterOptions(false, records),
              (QStringList{u("全部润色模型"), u("deepseek-chat (dee)"), u("已跳过 (已跳)")}));
}

// Four usable records carry totals 1 to 4, with a non-map entry mixed in that must be skipped.
TEST(SpeedtestRecords, RowsNewestFirstThroughBothFilters) {
    QVariantList records = {
        record("openai", "whisper-1", "deepseek", "deepseek-chat", 1),
        record("aliyun-qwen", "paraformer", "deepseek", "deepseek-chat", 2),
        QStringLiteral("not a row"),
        record("openai", "whisper-1", "已跳过", "已跳过", 3),
        record("openai", "", "deepseek", "deepseek-chat", 4),
    };
    // Collects column 4 of each row, the formatted total, so rows can be compared by their totals
    // alone.
    const auto totals = [](const QList<LXCCMetricRow> &rows) {
        QStringList texts;
        for (const LXCCMetricRow &row : rows)
            texts.append(row[4]);
        return texts;
    };
    // An empty filter and an all-models entry both let every row through, newest first, so total 4
    // leads. The whisper-1 filter drops the record with an empty transcribe model. Two filters
    // together keep only rows matching both, and paraformer with the skipped polish matches
    // nothing.
    const struct {
        const char *transcribe;
        const char *polish;
        QStringList totals;
    } cases[] = {
        {"", "", {"4.00s", "3.00s", "2.00s", "1.00s"}},
        {"全部转写模型", "全部润色模型", {"4.00s", "3.00s", "2.00s", "1.00s"}},
        {"whisper-1 (ope)", "", {"3.00s", "1.00s"}},
        {"whisper-1 (ope)", "deepseek-chat (dee)", {"1.00s"}},
        {"", "已跳过 (已跳)", {"3.00s"}},
        {"paraformer (通义)", "已跳过 (已跳)", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.transcribe) + " / " + c.polish);
        EXPECT_EQ(totals(LXCCSpeedRows(records, u(c.transcribe), u(c.polish))), c.totals);
    }
    // Column 5 holds the transcribe model label, so the newest record's empty model shows as the
    // dash with the provider abbreviation.
    EXPECT_EQ(LXCCSpeedRows(records, {}, {}).first()[5], u("— (ope)"));
    // Nothing matching is no row at all: a made-up row of dashes read like a record.
    EXPECT_TRUE(LXCCSpeedRows(records, u("nothing"), QString()).isEmpty());
    // An empty record list also gives no rows.
    EXPECT_TRUE(LXCCSpeedRows({}, {}, {}).isEmpty());
}

// Stores 150 records whose transcribe model is the index and whose total is index + 1. Loading
// keeps the newest hundred in stored order, so the first kept record has model 50. The filter
// options are the all-models entry plus 100 distinct models.
TEST(SpeedtestRecords, OnlyTheNewestHundredCount) {
    QVariantList stored;
    for (int i = 0; i < 150; ++i) {
        QVariantMap row =
            record("openai", QString::number(i).toUtf8().constData(), "deepseek", "chat", i + 1);
        stored.append(row);
    }
    ASSERT_TRUE(LXSaveMetricsRecords(stored));
    const QVariantList records = LXCCLoadMetricsRecords();
    ASSERT_EQ(records.size(), 100);
    EXPECT_EQ(records.first().toMap().value("transcribeModel").toString(), u("50"));
    EXPECT_EQ(LXCCSummarizeMetricsRecords(records).samples, u("100 次"));
    EXPECT_EQ(LXCCSpeedFilterOptions(true, records).size(), 101);
    // Given all 150 stored records directly, not the loaded list, the row function still returns
    // only 100, newest first: from 150.00s down to 51.00s.
    const QList<LXCCMetricRow> rows = LXCCSpeedRows(stored, {}, {});
    ASSERT_EQ(rows.size(), 100);
    EXPECT_EQ(rows.first()[4], u("150.00s"));
    EXPECT_EQ(rows.last()[4], u("51.00s"));
}

// A time keeps to one line at every width (it wrapped to two even in a wide window, beside
// roomy model columns); the model columns share what is left, and only they grow.
TEST(SpeedtestTable, TheTimeKeepsToOneLineAndTheModelColumnsShareTheRest) {
    // The widest of several sample timestamps in the table's 11.5-point font sets the least width
    // the time column may have; several samples are measured because digit widths can differ.
    const QFontMetricsF metrics(platform::uiFont(11.5));
    double time = 0;
    for (const char *text : {"12-31 23:59:59", "08-08 08:08:08", "11-11 11:11:11", "10-04 00:00:00"})
        time = std::max(time, metrics.horizontalAdvance(QString::fromLatin1(text)));
    // At 696, 900 and 1390 the seven columns should add up to the width within one point. At 500
    // the fixed columns plus the 180 minimum of each model column exceed it, so the sum
    // overshoots.
    const struct {
        double width;
        bool filled; // the columns fill the width exactly
    } cases[] = {{696, true}, {900, true}, {1390, true}, {500, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        const QList<double> widths = LXCCMetricTableColumnWidths(c.width);
        ASSERT_EQ(widths.size(), 7);
        EXPECT_GE(widths[0] - 14, time) << "10 points before the text, 4 after it";
        // Columns 1 to 4 have fixed widths. Only columns 5 and 6, the model columns, share the
        // rest, equally and never below 180.
        EXPECT_EQ(widths.mid(1, 4), (QList<double>{56, 56, 56, 64}));
        EXPECT_EQ(widths[5], widths[6]);
        EXPECT_GE(widths[5], 180);
        const double sum = std::accumulate(widths.cbegin(), widths.cend(), 0.0);
        if (c.filled)
            EXPECT_NEAR(sum, c.width, 1);
        else
            EXPECT_GT(sum, c.width);
    }
    // The time column does not grow with the table: it has the same width at the widest and the
    // narrowest filled case.
    EXPECT_EQ(LXCCMetricTableColumnWidths(1390)[0], LXCCMetricTableColumnWidths(696)[0]);
}

} // namespace
