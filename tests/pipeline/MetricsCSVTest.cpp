/*
 * Tests the metrics CSV text: how one value of a row map becomes cell text, and how a list of row
 * maps becomes a fixed header followed by one line per map.
 */
#include "pipeline/LXMetricsCSV.h"

#include <gtest/gtest.h>

namespace {

// Fifteen columns; each output starts with this line, and a row fills the same columns by key.
const QString header = QStringLiteral("时间,转写服务,转写模型,润色服务,润色模型,录音时长,转写耗时,final等待,"
                                      "润色耗时,总耗时,原文字数,成文字数,自动粘贴,状态,错误");

// A whole double like 3.0 prints as "3", true as "1", null and missing keys as empty text, and a
// list as compact bracketed text.
TEST(MetricsCSV, ValuesBecomeTheirPlainText) {
    const QVariantMap record = {{QStringLiteral("text"), QStringLiteral("whisper-1")},
                                {QStringLiteral("integer"), 42},
                                {QStringLiteral("fraction"), 1.25},
                                {QStringLiteral("whole"), 3.0},
                                {QStringLiteral("yes"), true},
                                {QStringLiteral("null"), QVariant::fromValue(nullptr)},
                                {QStringLiteral("list"), QVariantList{1, QStringLiteral("a")}}};
    const struct {
        const char *key;
        const char *text;
    } cases[] = {{"text", "whisper-1"}, {"integer", "42"}, {"fraction", "1.25"}, {"whole", "3"},
                 {"yes", "1"},          {"null", ""},      {"missing", ""},      {"list", "[1,\"a\"]"}};
    for (const auto &c : cases)
        EXPECT_EQ(LXMetricsValue(record, QString::fromUtf8(c.key)), QString::fromUtf8(c.text)) << c.key;
}

TEST(MetricsCSV, OneLineARowInTheOrderGivenWithCellsQuoted) {
    const QVariantList records = {
        QVariantMap{{QStringLiteral("time"), QStringLiteral("01-02 03:04:05")},
                    {QStringLiteral("totalSeconds"), 2.5},
                    {QStringLiteral("pasteSuccess"), false},
                    {QStringLiteral("status"), QStringLiteral("失败")},
                    {QStringLiteral("error"), QStringLiteral("他说 \"超时\", 请重试\n第二行")}},
        QStringLiteral("not a row"),
        QVariantMap{{QStringLiteral("time"), QStringLiteral("01-01 00:00:00")},
                    {QStringLiteral("pasteSuccess"), QVariant::fromValue(nullptr)}},
    };
    const QString csv = LXMetricsCSVForRecords(records);
    // "not a row" produces no line. totalSeconds fills the tenth column, false pasteSuccess prints
    // "0" in the thirteenth, and the error cell is quoted with inner quotes doubled and its
    // newline kept.
    EXPECT_EQ(csv, header +
                       QStringLiteral(
                           "\n01-02 03:04:05,,,,,,,,,2.5,,,0,失败,\"他说 \"\"超时\"\", 请重试\n第二行\"") +
                       QStringLiteral("\n01-01 00:00:00,,,,,,,,,,,,,,"));
    // With no rows the text is the header alone, without a trailing newline.
    EXPECT_EQ(LXMetricsCSVForRecords({}), header);
}

} // namespace
