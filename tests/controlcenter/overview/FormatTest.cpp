/*
 * Table-driven tests of three display formatters: durations in whole Chinese minute and hour
 * units, compact numbers in k and 万, and integers grouped by the default locale. Each case feeds
 * one value and compares the exact text.
 */
#include "OverviewRecords.h"

#include "controlcenter/overview/LXCCOverviewFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Seconds round to the nearest minute: 30 s gives 1 minute, 5399 s is 89.98 minutes and rounds to
// 1小时30分钟, 7170 s is 119.5 and rounds to 2小时. Any positive value that rounds to zero reads 不到1分钟,
// while zero and negative values read 0分钟.
TEST(OverviewFormat, DurationsInWholeMinutes) {
    const struct {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "0分钟"},    {29, "不到1分钟"},    {30, "1分钟"},         {540, "9分钟"},
        {3600, "1小时"}, {3660, "1小时1分钟"}, {5399, "1小时30分钟"}, {7170, "2小时"},
        {-5, "0分钟"},   {0.001, "不到1分钟"}, {36000, "10小时"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCCOverviewDurationDisplay(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

// Below 1000 the number stays plain; from 1000 it gets one decimal and k, so 9999 shows 10.0k;
// from 10000 it uses 万 with one decimal, which is dropped when it is .0, so 19600 becomes 1.96,
// rounds to 2.0 and shows 2万.
TEST(OverviewFormat, CompactIntegers) {
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0, "0"},        {999, "999"},   {1000, "1.0k"},     {1234, "1.2k"},
        {9999, "10.0k"}, {10000, "1万"}, {12345, "1.2万"},   {15000, "1.5万"},
        {19600, "2万"},  {20000, "2万"}, {125000, "12.5万"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCCOverviewCompactIntegerDisplay(c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(OverviewFormat, IntegersGroupThousandsInTheUsersLocale) {
    const QLocale before;
    const struct {
        const char *locale;
        quint64 value;
        const char *text;
    } cases[] = {
        {"en_US", 0, "0"},          {"en_US", 12345, "12,345"},      {"zh_CN", 12345, "12,345"},
        {"de_DE", 12345, "12.345"}, {"zh_CN", 1234567, "1,234,567"},
    };
    for (const auto &c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(LXCCOverviewIntegerDisplay(c.value), QString::fromUtf8(c.text)) << c.locale;
    }
    // Restores the default locale each case replaced, so later tests keep their own locale.
    QLocale::setDefault(before);
}

} // namespace
