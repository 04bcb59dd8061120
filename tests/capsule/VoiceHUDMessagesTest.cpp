/*
 * Checks the text helpers behind the voice capsule's messages and the capsule's size. Three
 * table-driven suites pass TextCase inputs to the cleaning, six-character line-breaking and
 * error-mapping functions, and compare the exact strings. The size tests measure text in the
 * capsule's message font, then check the width, the height and the wrap flag that
 * LXVoiceHUDMessageCapsuleSize writes through its pointer. The expected sizes assume 24 pt side
 * insets (48 in all), 36 pt of vertical padding, a 54 pt one-line height and a 202 pt minimum
 * width.
 */
#include "capsule/LXVoiceHUDMessages.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One row of a parameterised text suite: a readable name for failures, the input and the exact
// expected output.
struct TextCase {
    const char *name;
    QString input;
    QString expected;
};

// Makes gtest print a failing parameter as its name rather than as the raw bytes of two QStrings.
void PrintTo(const TextCase &c, std::ostream *os) {
    *os << c.name;
}

class NormalizedMessage : public testing::TestWithParam<TextCase> {};

TEST_P(NormalizedMessage, CleansTheText) {
    // Compares whole strings, so a stray leading or trailing space or newline fails the case.
    EXPECT_EQ(LXVoiceHUDNormalizedMessage(GetParam().input), GetParam().expected);
}

// Per the cases, runs of spaces, tabs, ideographic spaces and no-break spaces shrink to one space.
// Every line-break form becomes \n, with at most one blank line kept. Zero-width characters
// vanish, even inside a word, and both ends are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizedMessage,
    testing::Values(
        TextCase{"null", QString(), QString()},
        TextCase{"spaces and tab collapse", QStringLiteral("  hello \t  world  "),
                 QStringLiteral("hello world")},
        TextCase{"three CRLF become one blank line", QStringLiteral("one\r\n\r\n\r\ntwo\n\n"),
                 QStringLiteral("one\n\ntwo")},
        TextCase{"lone CR is a line break", QStringLiteral("one\rtwo"), QStringLiteral("one\ntwo")},
        TextCase{"leading blank lines and spaces go", QStringLiteral("\n \n  \t first"),
                 QStringLiteral("first")},
        TextCase{"only zero-width characters", QString::fromUtf16(u"\u200B\u2060\uFEFF"), QString()},
        TextCase{"zero-width inside a word", QString::fromUtf16(u"wo\u200Brd"), QStringLiteral("word")},
        TextCase{"ideographic and no-break spaces are spaces", QString::fromUtf16(u"a\u3000\u00A0b"),
                 QStringLiteral("a b")},
        TextCase{"Chinese text kept", QStringLiteral("你好，世界"), QStringLiteral("你好，世界")}));

class FormattedActionMessage : public testing::TestWithParam<TextCase> {};

TEST_P(FormattedActionMessage, BreaksIntoShortLines) {
    EXPECT_EQ(LXVoiceHUDFormattedActionMessage(GetParam().input), GetParam().expected);
}

// Lines hold at most six user-perceived characters. A space counts and stays at the end of the
// line it closes, as "ab cd \nef" shows. An existing break resets the count, so no extra break is
// added, and a blank line between words collapses to a single break.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormattedActionMessage,
    testing::Values(
        TextCase{"empty", QString(), QString()},
        TextCase{"eight letters", QStringLiteral("abcdefgh"), QStringLiteral("abcdef\ngh")},
        TextCase{"blank line between words gives one break", QStringLiteral("abc\n\ndef"),
                 QStringLiteral("abc\ndef")},
        TextCase{"exactly six characters", QStringLiteral("abcdef"), QStringLiteral("abcdef")},
        TextCase{"spaces count", QStringLiteral("ab cd ef"), QStringLiteral("ab cd \nef")},
        TextCase{"Chinese", QStringLiteral("粘贴失败，可复制结果"), QStringLiteral("粘贴失败，可\n复制结果")},
        // A base letter with a combining mark and a surrogate pair each count once.
        TextCase{"composed characters count once", QString::fromUtf16(u"e\u0301e\u0301😀😀😀😀x"),
                 QString::fromUtf16(u"e\u0301e\u0301😀😀😀😀\nx")},
        TextCase{"explicit break after six", QStringLiteral("abcdef\ngh"), QStringLiteral("abcdef\ngh")}));

class NormalizedErrorMessage : public testing::TestWithParam<TextCase> {};

TEST_P(NormalizedErrorMessage, MapsTheErrorText) {
    EXPECT_EQ(LXVoiceHUDNormalizedErrorMessage(GetParam().input), GetParam().expected);
}

// Known no-speech wordings map to one message whatever their case and any ASCII or fullwidth
// punctuation around them, but only when they form the whole remaining text. An empty result
// becomes 处理失败. One leading 失败： prefix, optionally after ✕ or ×, is removed and the rest is
// trimmed; a Latin x is not treated as a prefix mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizedErrorMessage,
    testing::Values(TextCase{"prefixed English no-speech sentence",
                             QStringLiteral("✕ 失败： No speech detected."), QStringLiteral("未检测到语音")},
                    TextCase{"capitals and exclamation", QStringLiteral("NO SPEECH!"),
                             QStringLiteral("未检测到语音")},
                    TextCase{"capital M of the older local text", QStringLiteral("Mac 本地没有识别到语音"),
                             QStringLiteral("未检测到语音")},
                    TextCase{"the local text", QStringLiteral("本机识别没有识别到语音。"),
                             QStringLiteral("未检测到语音")},
                    TextCase{"fullwidth punctuation around", QStringLiteral("。转写结果为空！"),
                             QStringLiteral("未检测到语音")},
                    TextCase{"bare prefix", QStringLiteral("失败："), QStringLiteral("处理失败")},
                    TextCase{"null", QString(), QStringLiteral("处理失败")},
                    TextCase{"empty", QStringLiteral(""), QStringLiteral("处理失败")},
                    TextCase{"prefix before another failure", QStringLiteral("失败：网络超时"),
                             QStringLiteral("网络超时")},
                    TextCase{"only the first prefix goes", QStringLiteral("失败：失败：网络超时"),
                             QStringLiteral("失败：网络超时")},
                    TextCase{"multiplication-sign prefix", QStringLiteral("×失败：  请求被拒绝 "),
                             QStringLiteral("请求被拒绝")},
                    TextCase{"prefix is case-sensitive", QStringLiteral("x 失败：no speech"),
                             QStringLiteral("x 失败：no speech")},
                    TextCase{"longer sentence merely containing it",
                             QStringLiteral("The server said no speech detected here"),
                             QStringLiteral("The server said no speech detected here")}));

// Expected capsule size and wrap flag for one text on one screen rectangle. Height is checked only
// for the non-wrapping rows, where it is 54.
struct SizeCase {
    const char *name;
    QString text;
    QRectF screen;
    // Expected width: 0 = the line's width plus the insets; otherwise the value itself.
    double width;
    bool wraps;
};

// Concatenates unit the given number of times; zero or a negative count gives an empty string.
QString repeated(const QString &unit, int times) {
    QString text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

// A one-line Chinese text at least `width` points wide in the message font.
QString lineAtLeast(double width) {
    // Appends the two-character unit until the measured advance reaches width, so the line may
    // overshoot by up to one unit. Callers therefore compare against its real measurement, not the
    // requested width.
    const QFontMetricsF metrics(LXVoiceHUDMessageFont());
    QString text;
    while (metrics.horizontalAdvance(text) < width)
        text += QStringLiteral("语音");
    return text;
}

double lineWidth(const QString &text) {
    // Rounded up to a whole point, matching how the expected width 48 + lineWidth is formed. For
    // example, an advance of 300.2 gives 301 and a capsule 349 wide.
    return std::ceil(QFontMetricsF(LXVoiceHUDMessageFont()).horizontalAdvance(text));
}

TEST(MessageCapsuleSize, GrowsSidewaysUpToTheScreenLimit) {
    const QString wide = lineAtLeast(500);
    const QString veryWide = lineAtLeast(1000);
    const SizeCase cases[] = {
        {"empty text", QString(), QRectF(0, 0, 1440, 875), 202, false},
        {"short line", QStringLiteral("已复制"), QRectF(0, 0, 1440, 875), 202, false},
        {"wide line on a wide screen", wide, QRectF(0, 0, 1440, 875), 0, false},
        {"narrow screen keeps the minimum and wraps", wide, QRectF(0, 0, 250, 800), 202, true},
        {"very wide line stops at 720", veryWide, QRectF(0, 0, 2000, 1200), 720, true},
        {"no screen gives the minimum", QStringLiteral("已复制"), QRectF(), 202, false},
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts opposite to the expected flag, so the check fails if the function leaves the flag
        // unwritten.
        bool wraps = !c.wraps;
        const QSizeF size = LXVoiceHUDMessageCapsuleSize(c.text, std::nullopt, &wraps, c.screen);
        // A zero in the table means 48 plus the measured line. The 2000 pt screen caps the very
        // wide line at 720, and the 250 pt screen keeps 202 and wraps instead.
        EXPECT_EQ(size.width(), c.width == 0 ? 48 + lineWidth(c.text) : c.width);
        EXPECT_EQ(wraps, c.wraps);
        if (!c.wraps) {
            EXPECT_EQ(size.height(), 54);
        }
    }
}

TEST(MessageCapsuleSize, LineWiderThanTheNarrowLimitWraps) {
    // On a 250 pt screen the limit is 202, so a line just over 154 pt must wrap.
    const QString text = lineAtLeast(155);
    bool wraps = false;
    const QSizeF size = LXVoiceHUDMessageCapsuleSize(text, std::nullopt, &wraps, QRectF(0, 0, 250, 800));
    EXPECT_TRUE(wraps);
    EXPECT_EQ(size.width(), 202);
    EXPECT_GT(size.height(), 54);
}

TEST(MessageCapsuleSize, SeveralLinesGrowDownwardsWithinTheLimit) {
    const QFont font = LXVoiceHUDMessageFont();
    // The explicit newline makes the text wrap although each line is short. The width therefore
    // stays at the 202 minimum, and the height is the wrapped height in the 154 pt text area plus
    // 36 of padding.
    const QString twoLines = QStringLiteral("第一行\n第二行");
    bool wraps = false;
    const QSizeF two = LXVoiceHUDMessageCapsuleSize(twoLines, font, &wraps, QRectF(0, 0, 1440, 875));
    EXPECT_TRUE(wraps);
    EXPECT_EQ(two.width(), 202);
    EXPECT_EQ(two.height(), std::max(std::ceil(LXVoiceHUDWrappedTextHeight(twoLines, font, 154)) + 36, 54.0));
    EXPECT_GT(two.height(), 54);

    // Many lines stop at 62 % of the screen height, never below 54 nor above 420.
    const QString many = repeated(QStringLiteral("行\n"), 40) + QStringLiteral("end");
    // 0.62 × 300 = 186 lies between 54 and 420, so the screen fraction decides here. 0.62 × 2000 =
    // 1240 is capped at 420, and an empty screen rectangle leaves the 54 floor.
    EXPECT_EQ(LXVoiceHUDMessageCapsuleSize(many, font, nullptr, QRectF(0, 0, 1440, 300)).height(),
              0.62 * 300);
    EXPECT_EQ(LXVoiceHUDMessageCapsuleSize(many, font, nullptr, QRectF(0, 0, 1440, 2000)).height(), 420);
    EXPECT_EQ(LXVoiceHUDMessageCapsuleSize(many, font, nullptr, QRectF()).height(), 54);
}

TEST(MessageCapsuleSize, LongWordWithoutBreaksWrapsInsideIt) {
    const QFont font = LXVoiceHUDMessageFont();
    const QString word = repeated(QStringLiteral("a"), 200);
    // Two hundred letters with no break opportunity must be split mid-word at 100 pt, giving more
    // than two font lines of height.
    EXPECT_GT(LXVoiceHUDWrappedTextHeight(word, font, 100), 2 * QFontMetricsF(font).height());
}

TEST(MessageLabelFrame, InsetsHorizontallyAndNeverGoesNegative) {
    // 202 minus 24 on each side leaves 154. For the second frame, 30 − 48 = −18 and the −5 height
    // both clamp to zero, while x stays 24.
    EXPECT_EQ(LXVoiceHUDMessageLabelFrame(202, 54), QRectF(24, 0, 154, 54));
    EXPECT_EQ(LXVoiceHUDMessageLabelFrame(30, -5), QRectF(24, 0, 0, 0));
}

} // namespace
