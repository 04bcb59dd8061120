/*
 * Checks the pipeline's small pure helpers against literal expectations: the state-to-name
 * mapping, the defaults and copying of the history context, the cleaning of error text before it
 * is kept in history, and the clamping of durations. Each test builds its own inputs inline, so no
 * test depends on another or on the order they run in.
 */
#include "pipeline/LXPipelineHistoryContext.h"
#include "pipeline/LXPipelineSafeValues.h"
#include "pipeline/LXPipelineSession.h"

#include <gtest/gtest.h>

#include <limits>

// The seven valid states are the integers 0 through 6, in the same order as the names array, so
// names[value] is the expected name for each cast value.
TEST(LXPipelineStateName, NamesTheSevenStatesOnly) {
    const QString names[] = {"idle",      "recording", "transcribing", "polishing",
                             "inserting", "cancelled", "failed"};
    for (qint64 value = 0; value < 7; ++value)
        EXPECT_EQ(LXPipelineStateName(static_cast<LXPipelineState>(value)), names[value]);
    // Out-of-range values, whether negative or past the last state, must give a null QString, not
    // an empty one, so callers can tell "no such state" apart from a real name.
    for (const qint64 value : {-1LL, 7LL, 100LL})
        EXPECT_TRUE(LXPipelineStateName(static_cast<LXPipelineState>(value)).isNull()) << value;
}

TEST(LXPipelineHistoryContext, StartsWithEmptyLabelsAndTheNotInsertedStatus) {
    // The context is built from six null strings, yet every label below is expected to read back
    // empty but not null; targetApp, the sixth argument, is the exception and stays null.
    const LXPipelineHistoryContext context{QString(), QString(), QString(), QString(), QString(), QString()};
    for (const QString *label :
         {&context.transcribeProvider, &context.transcribeModel, &context.polishProvider,
          &context.polishModel, &context.polishLevel, &context.rawTranscript, &context.finalText}) {
        EXPECT_FALSE(label->isNull());
        EXPECT_TRUE(label->isEmpty());
    }
    EXPECT_TRUE(context.targetApp.isNull());
    // The insertion status starts as a fixed literal rather than empty, so a record that never
    // reached insertion still carries a readable status.
    EXPECT_EQ(context.insertionStatus, QStringLiteral("未插入"));
    EXPECT_TRUE(context.audioMetrics.isEmpty());
    EXPECT_TRUE(context.polishFallbackErrorMessage.isNull());
}

TEST(LXPipelineHistoryContext, CopyIsIndependentAndReadsAbsentLabelsAsEmpty) {
    LXPipelineHistoryContext source(QStringLiteral("openai"), QStringLiteral("whisper-1"),
                                    QStringLiteral("deepseek"), QStringLiteral("chat"),
                                    QStringLiteral("风格1 · 自然"), QStringLiteral("Editor"));
    // Nulling two fields after construction shows they are treated differently by copy(): a null
    // polishModel comes back empty, while a null rawTranscript stays null.
    source.polishModel = QString();
    source.rawTranscript = QString();
    source.finalText = QStringLiteral("final");
    source.audioMetrics = {{QStringLiteral("retryCount"), 1}};
    source.transcribeSeconds = 1.5;
    source.speechDetected = true;

    // copy() hands back a pointer-like object, so the fields are read through -> from here on.
    const auto copy = source.copy();
    EXPECT_FALSE(copy->polishModel.isNull());
    EXPECT_TRUE(copy->polishModel.isEmpty());
    EXPECT_TRUE(copy->rawTranscript.isNull());
    EXPECT_EQ(copy->transcribeSeconds, 1.5);
    EXPECT_TRUE(copy->speechDetected);
    EXPECT_EQ(copy->targetApp, QStringLiteral("Editor"));

    // Changing the source after the copy, including an insert into the audioMetrics map, must not
    // reach the copy, which shows the copy is deep.
    source.finalText = QStringLiteral("changed");
    source.audioMetrics.insert(QStringLiteral("retryCount"), 2);
    EXPECT_EQ(copy->finalText, QStringLiteral("final"));
    EXPECT_EQ(copy->audioMetrics.value(QStringLiteral("retryCount")), 1);
}

TEST(LXPipelineSafeHistoryErrorMessage, HidesSecretsAndKeepsOneShortLine) {
    const QString advice = QStringLiteral("处理失败，请检查服务配置或网络后重试。");
    // The emoji is a surrogate pair, two UTF-16 units, so this input is 241 units long; a cut at
    // 240 would split the pair, and the expected result instead drops the whole emoji and keeps
    // the 239 x's.
    const QString emojiLine = QString(239, QLatin1Char('x')) + QStringLiteral("😀");
    struct Row {
        QString input;
        QString expected;
    };
    // Empty or whitespace-only input gives the short fallback. Any mention of a key, token,
    // secret, authorization, header, think tag or the retry phrase is replaced wholesale by the
    // generic advice, matched regardless of case. Anything else keeps only its first trimmed line,
    // ending at CRLF or U+2028, capped at 240 units.
    const Row rows[] = {
        {QString(), QStringLiteral("处理失败")},
        {QStringLiteral(" \n\t "), QStringLiteral("处理失败")},
        {QStringLiteral("Invalid API Key provided"), advice},
        {QStringLiteral("AUTHORIZATION: Bearer abc"), advice},
        {QStringLiteral("bad apikey"), advice},
        {QStringLiteral("missing api_key"), advice},
        {QStringLiteral("token expired"), advice},
        {QStringLiteral("client SECRET wrong"), advice},
        {QStringLiteral("url?key=abc"), advice},
        {QStringLiteral("key: abc"), advice},
        {QStringLiteral("used sk-abc123"), advice},
        {QStringLiteral("Please try again"), advice},
        {QStringLiteral("invalid request header"), advice},
        {QStringLiteral("bad headers"), advice},
        {QStringLiteral("<THINK>reasoning"), advice},
        {QStringLiteral("  first line\r\nsecond line"), QStringLiteral("first line")},
        {QStringLiteral("one\u2028two"), QStringLiteral("one")},
        {QString(300, QLatin1Char('a')), QString(240, QLatin1Char('a'))},
        {emojiLine, QString(239, QLatin1Char('x'))},
        {QStringLiteral("网络连接超时"), QStringLiteral("网络连接超时")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(LXPipelineSafeHistoryErrorMessage(row.input), row.expected) << row.input.toStdString();
}

// Only a strictly positive finite value passes through unchanged; 1.25 comes back as 1.25.
TEST(LXPipelineSafeDuration, PassesOnlyPositiveFiniteValues) {
    EXPECT_EQ(LXPipelineSafeDuration(1.25), 1.25);
    // Zero, negative zero, negatives, NaN and both infinities all collapse to 0.0, so later code
    // never sees a negative or non-finite time.
    for (const double bad :
         {0.0, -0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(LXPipelineSafeDuration(bad), 0.0) << bad;
}
