/*
 * Tests the history list's text helpers against the fixed clock from now(). Records are sorted
 * into day sections, and each section decides how a time is written. Previews switch to whichever
 * field matched the search query and report how long their label prefix is. Query ranges are
 * computed ignoring case and accents, but they index the original text. Other checks decide when a
 * record counts as neutral or warning and what message it shows, and how provider, model and
 * polish-level names are turned into display text.
 */
#include "HistoryRecords.h"

#include "controlcenter/history/LXCCHistoryRecordText.h"

#include <gtest/gtest.h>

using namespace historytest;

// The cases treat the day now() falls on as today. A record dated the next day cannot be today,
// because the clock moved backwards, so it falls into the earlier section and shows its month and
// day with no relative word. The last five cases test each day boundary to the minute.
TEST(HistoryRecordText, DayGroupsAndTimeTextsAtAFixedClock) {
    const struct {
        const char *name;
        QDateTime createdAt;
        QString section;
        QString time;
    } cases[] = {
        {"today", local(2026, 6, 10, 14, 7), LXCCHistorySectionToday, QStringLiteral("14:07")},
        {"just after midnight", local(2026, 6, 10, 0, 1), LXCCHistorySectionToday, QStringLiteral("00:01")},
        {"yesterday", local(2026, 6, 9, 9, 5), LXCCHistorySectionYesterday, QStringLiteral("昨天 09:05")},
        {"day before", local(2026, 6, 8, 21, 40), LXCCHistorySectionDayBeforeYesterday,
         QStringLiteral("前天 21:40")},
        {"this year", local(2026, 3, 7, 8, 15), LXCCHistorySectionEarlier, QStringLiteral("3月7日 08:15")},
        {"another year", local(2024, 12, 30, 23, 59), LXCCHistorySectionEarlier,
         QStringLiteral("2024年12月30日 23:59")},
        {"tomorrow (clock changed)", local(2026, 6, 11, 8, 0), LXCCHistorySectionEarlier,
         QStringLiteral("6月11日 08:00")},
        {"no date", QDateTime(), LXCCHistorySectionEarlier, QStringLiteral("时间未知")},
        // Records read from the file carry UTC times: the days are still the local ones.
        {"today's first minute, in UTC", local(2026, 6, 10, 0, 0).toUTC(), LXCCHistorySectionToday,
         QStringLiteral("00:00")},
        {"yesterday's last minute, in UTC", local(2026, 6, 9, 23, 59).toUTC(), LXCCHistorySectionYesterday,
         QStringLiteral("昨天 23:59")},
        {"the day before's first minute", local(2026, 6, 8, 0, 0), LXCCHistorySectionDayBeforeYesterday,
         QStringLiteral("前天 00:00")},
        {"three days ago, last minute", local(2026, 6, 7, 23, 59), LXCCHistorySectionEarlier,
         QStringLiteral("6月7日 23:59")},
        {"tomorrow's first minute", local(2026, 6, 11, 0, 0), LXCCHistorySectionEarlier,
         QStringLiteral("6月11日 00:00")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The section key comes from the index that LXCCHistoryDayGroups returns into
        // LXCCHistorySectionOrder. The time text is then built from that key, so a wrong section
        // also shows up as a wrong time string.
        const QString section =
            LXCCHistorySectionOrder().at(LXCCHistoryDayGroups(now()).sectionIndex(c.createdAt));
        EXPECT_EQ(section, c.section);
        EXPECT_EQ(LXCCHistoryListTimeText(c.createdAt, section, now()), c.time);
    }
    // An unknown section key falls back to the earlier-records title instead of coming back empty.
    EXPECT_EQ(LXCCHistorySectionTitle(QStringLiteral("tomorrow")), QStringLiteral("更早记录"));
    EXPECT_EQ(LXCCHistorySectionTitle(LXCCHistorySectionDayBeforeYesterday), QStringLiteral("前天"));
}

TEST(HistoryRecordText, PreviewsNameTheFieldThatMatchedTheQuery) {
    // The final text mixes \n and \r\n line breaks so the one-line preview can show each break
    // becoming one space: the CRLF becomes two spaces.
    LXHistoryRecordFields f = fields(QStringLiteral("a"), now(), QStringLiteral("第一行\n第二行\r\n第三行"),
                                     QStringLiteral("raw words here"));
    f.targetApp = QStringLiteral("Safari");
    const LXHistoryRecord withText = make(f);
    // The fields are cleared one at a time, so the three records differ only step by step.
    // withoutFinal still has the raw transcript, while empty has no texts and no target app.
    f.finalText = QString();
    const LXHistoryRecord withoutFinal = make(f);
    f.rawTranscript = QString();
    f.targetApp = QString();
    const LXHistoryRecord empty = make(f);

    // prefix is the length of the label in front of the matched value. For example, "App · " is 6
    // units and "原始转写 · " is 7, and the highlight code uses this length as its starting offset.
    const struct {
        const char *name;
        LXHistoryRecord record;
        QString query;
        QString text;
        qsizetype prefix;
    } cases[] = {
        {"no query: final text on one line", withText, QString(), QStringLiteral("第一行 第二行  第三行"), 0},
        {"query in the final text", withText, QStringLiteral("二行"), QStringLiteral("第一行 第二行  第三行"),
         0},
        {"query only in the app", withText, QStringLiteral("saf"), QStringLiteral("App · Safari"), 6},
        {"query in the raw transcript", withText, QStringLiteral("WORDS"),
         QStringLiteral("原始转写 · raw words here"), 7},
        {"query in the transcription model", withText, QStringLiteral("asr-flash"),
         QStringLiteral("转写模型 · qwen3-asr-flash"), 7},
        {"query in the polish provider", withText, QStringLiteral("deepseek"),
         QStringLiteral("润色模型 · deepseek-chat"), 7},
        {"no final text, no query: raw without prefix", withoutFinal, QString(),
         QStringLiteral("raw words here"), 0},
        {"spaces only are no query", withoutFinal, QStringLiteral("   "), QStringLiteral("raw words here"),
         0},
        {"nothing at all", empty, QString(), QStringLiteral("无文本"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LXCCHistoryPreview preview = LXCCHistorySearchAwarePreview(c.record, c.query);
        EXPECT_EQ(preview.text, c.text);
        EXPECT_EQ(preview.prefixLength, c.prefix);
    }
}

TEST(HistoryRecordText, HighlightsIgnoreCaseAndAccentsAndPointIntoTheOriginalText) {
    using Ranges = QList<std::pair<qsizetype, qsizetype>>;
    // Each range is a (start, length) pair in the original text. from is the offset where matching
    // starts, as when matching begins after a preview's label prefix.
    const struct {
        const char *name;
        QString text;
        QString query;
        qsizetype from;
        Ranges ranges;
    } cases[] = {
        {"case", QStringLiteral("App · Safari"), QStringLiteral("saf"), 0, {{6, 3}}},
        {"inside the prefix too", QStringLiteral("App · apple"), QStringLiteral("app"), 0, {{0, 3}, {6, 3}}},
        {"after the mark only", QStringLiteral("x app"), QStringLiteral("app"), 2, {{2, 3}}},
        // "é" written as e plus a combining accent is two units of the original.
        {"decomposed accent", QStringLiteral("cafe\u0301 CAFÉ"), QStringLiteral("cafe"), 0, {{0, 5}, {6, 4}}},
        {"accent in the query", QStringLiteral("cafe"), QStringLiteral("café"), 0, {{0, 4}}},
        {"no overlap", QStringLiteral("aaaa"), QStringLiteral("aa"), 0, {{0, 2}, {2, 2}}},
        {"trimmed query", QStringLiteral("天气很好"), QStringLiteral(" 天气 "), 0, {{0, 2}}},
        {"blank query", QStringLiteral("abc"), QStringLiteral("  "), 0, {}},
        {"outside the text", QStringLiteral("abc"), QStringLiteral("abc"), 5, {}},
    };
    // In "decomposed accent", the e plus combining accent covers units 0 to 4, so the first match
    // has length 5, the space is at 5, and "CAFÉ" starts at 6 with length 4. In "no overlap",
    // "aaaa" gives (0,2) and (2,2), never (1,2).
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LXCCHistoryQueryRanges(c.text, c.query, c.from), c.ranges);
    }
}

TEST(HistoryRecordText, SystemWarningAndNeutralRecords) {
    // Builds a record that differs only in status, error text and audio metrics, so each case
    // isolates the rule it tests.
    const auto with = [](const QString &finalText, const QString &status, const QString &error,
                         const QVariant &metrics = {}) {
        LXHistoryRecordFields f = fields(QStringLiteral("w"), now(), finalText);
        f.status = status;
        f.errorMessage = error;
        f.audioMetrics = metrics;
        return make(f);
    };
    const QString text = QStringLiteral("有文字");
    // A neutral record has no text because it was cancelled or heard no speech, and it shows a
    // fixed message rather than its error. A warning comes from a failure without text, from
    // timeout or server-error wording in the error, or from a failureCategory in the metrics. An
    // error on a record that has text otherwise shows its message without a warning.
    const struct {
        const char *name;
        LXHistoryRecord record;
        bool neutral;
        bool warning;
        QString message;
    } cases[] = {
        {"completed", with(text, LXHistoryStatusCompleted, QString()), false, false, QStringLiteral("")},
        {"cancelled without text", with(QString(), LXHistoryStatusCancelled, QStringLiteral("network down")),
         true, false, QStringLiteral("任务被取消")},
        {"no speech by its error text",
         with(QString(), LXHistoryStatusFailed, QStringLiteral("失败：No speech detected")), true, false,
         QStringLiteral("没有声音")},
        {"failed without text", with(QString(), LXHistoryStatusFailed, QStringLiteral("出错了")), false, true,
         QStringLiteral("出错了")},
        {"timeout on a record with text",
         with(text, LXHistoryStatusCompleted, QStringLiteral("Request timed out")), false, true,
         QStringLiteral("Request timed out")},
        {"keyword in Chinese", with(text, LXHistoryStatusPartialSuccess, QStringLiteral("服务器返回错误")),
         false, true, QStringLiteral("服务器返回错误")},
        {"failure category",
         with(text, LXHistoryStatusCompleted, QString(),
              QVariantMap{{QStringLiteral("failureCategory"), QStringLiteral("Network")}}),
         false, true, QStringLiteral("")},
        {"other error with text", with(text, LXHistoryStatusPartialSuccess, QStringLiteral("润色结果不可用")),
         false, false, QStringLiteral("润色结果不可用")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LXCCHistoryRecordIsNeutralNoText(c.record), c.neutral);
        EXPECT_EQ(LXCCHistoryRecordShowsSystemWarning(c.record), c.warning);
        EXPECT_EQ(LXCCHistoryResultMessage(c.record), c.message);
    }
    // A missing record never warns and gives an empty message.
    EXPECT_FALSE(LXCCHistoryRecordShowsSystemWarning(std::nullopt));
    EXPECT_EQ(LXCCHistoryResultMessage(std::nullopt), QStringLiteral(""));
}

TEST(HistoryRecordText, ModelAndStyleTexts) {
    // A skipped marker in either field wins, even after the model is trimmed. A local engine id
    // replaces the model with its own name. A model that equals the provider name, ignoring case,
    // is shown once. A custom- id shows the custom-provider label. An empty pair shows a dash.
    const struct {
        const char *name;
        QString provider;
        QString model;
        bool transcription;
        QString text;
    } models[] = {
        {"both", QStringLiteral("aliyun-qwen"), QStringLiteral("qwen3-asr-flash"), true,
         QStringLiteral("通义千问 · qwen3-asr-flash")},
        {"skipped provider", QStringLiteral("已跳过"), QStringLiteral("deepseek-chat"), false,
         QStringLiteral("已跳过")},
        {"skipped model", QStringLiteral("deepseek"), QStringLiteral(" 已跳过 "), false,
         QStringLiteral("已跳过")},
        {"local engine names its model", QStringLiteral("lx-local-b"), QStringLiteral("anything"), true,
         QStringLiteral("本地转写渠道 B · 本地转写模型 B")},
        {"name equal to the model", QStringLiteral("groq"), QStringLiteral("Groq"), false,
         QStringLiteral("Groq")},
        {"no model", QStringLiteral("openai"), QString(), false, QStringLiteral("OpenAI")},
        {"no provider", QString(), QStringLiteral("whisper-1"), true, QStringLiteral("whisper-1")},
        {"nothing", QString(), QString(), false, QStringLiteral("—")},
        {"user-defined provider", QStringLiteral("custom-abc"), QStringLiteral("m1"), false,
         QStringLiteral("自定义渠道 · m1")},
    };
    for (const auto &c : models) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LXCCHistoryModelWithProvider(c.provider, c.model, c.transcription), c.text);
    }
    // A bare digit or an old level label maps to a style label, yet "4" passes through unchanged,
    // and a blank level gives an empty string.
    const std::pair<QString, QString> levels[] = {
        {QStringLiteral("3"), QStringLiteral("润色风格3")},
        {QStringLiteral("润色等级2"), QStringLiteral("润色风格2")},
        {QStringLiteral("自定义"), QStringLiteral("自定义风格")},
        {QStringLiteral("自定义风格 · 邮件"), QStringLiteral("自定义风格 · 邮件")},
        {QStringLiteral("已跳过润色"), QStringLiteral("已跳过润色")},
        {QStringLiteral("4"), QStringLiteral("4")},
        {QStringLiteral("  "), QStringLiteral("")},
    };
    for (const auto &[level, shown] : levels)
        EXPECT_EQ(LXCCHistoryPolishLevelDisplay(level), shown) << level.toStdString();
}
