/*
 * Checks the text helpers (white-space trimming, the blank test and UTF-16 cuts that keep
 * surrogate pairs whole) and the time helpers (ISO 8601 formatting and parsing in UTC with
 * milliseconds, and the monotonic clock).
 */
#include "platform/Text.h"
#include "platform/Time.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace platform;

TEST(Text, TrimRemovesTheSystemsWhiteSpaceSet) {
    EXPECT_EQ(trimmed(QString::fromUtf8("\u3000\t a b\r\n\u2028\u0085")), QStringLiteral("a b"));
    EXPECT_TRUE(trimmed(QString()).isNull());
    EXPECT_TRUE(isBlank(QStringLiteral(" \n")));
    EXPECT_TRUE(isBlank(QString()));
    EXPECT_FALSE(isBlank(QStringLiteral(" x")));
}

TEST(Text, CutsNeverSplitASurrogatePair) {
    const QString text = QString::fromUtf8("ab😀cd"); // 😀 is two UTF-16 units at 2 and 3
    struct Row {
        qsizetype n;
        const char *prefix;
        const char *suffix;
    };
    // With units a, b, two surrogates at 2 and 3, then c and d: a cut of 3 would fall inside the
    // emoji, so the prefix backs off to "ab" and the suffix of 3 to "cd". A suffix of 5 starts at
    // unit 1 and so keeps the pair whole.
    const Row rows[] = {
        {0, "", ""},       {2, "ab", "cd"},     {3, "ab", "cd"},
        {4, "ab😀", "😀cd"}, {5, "ab😀c", "b😀cd"}, {99, "ab😀cd", "ab😀cd"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.n);
        EXPECT_EQ(prefixUtf16(text, row.n), QString::fromUtf8(row.prefix));
        EXPECT_EQ(suffixUtf16(text, row.n), QString::fromUtf8(row.suffix));
    }
}

TEST(Time, Iso8601UtcWithMillisecondsRoundTrips) {
    // 06:48:53.007 at UTC+1 is 05:48:53.007 UTC. The parse compares equal to this value because
    // QDateTime equality compares instants, not offsets.
    const QDateTime time(QDate(2026, 12, 16), QTime(6, 48, 53, 7), QTimeZone(3600));
    EXPECT_EQ(iso8601UtcMillis(time), QStringLiteral("2026-12-16T05:48:53.007Z"));
    EXPECT_EQ(parseIso8601(QStringLiteral("2026-12-16T05:48:53.007Z")), time);
    EXPECT_EQ(parseIso8601(QStringLiteral("2026-12-16T05:48:53Z")).time().msec(), 0);
    EXPECT_FALSE(parseIso8601(QStringLiteral("yesterday")).isValid());
}

TEST(Time, MonotonicClockNeverGoesBackwards) {
    const double a = monotonicSeconds();
    const double b = monotonicSeconds();
    EXPECT_GE(b, a);
    EXPECT_GT(a, 0.0);
}
