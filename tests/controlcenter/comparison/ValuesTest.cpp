/*
 * Checks the helpers behind the polish comparison module: temperature rounding and parsing, the
 * finished-status text, upload file names, and the two-way mapping between style identifiers and
 * menu titles. A fixture stores two custom styles, s1 and s2, before each style test, so custom
 * titles and identifiers resolve against those two. Identifiers take the form "preset:N" or
 * "custom:<id>". Any identifier or title that resolves to nothing falls back to the first preset.
 */
#include "controlcenter/comparison/LXCCComparisonValues.h"
#include "controlcenter/comparison/LXCCPolishComparisonStyles.h"
#include "platform/Defaults.h"
#include "settings/LXCustomPolishStyles.h"
#include "settings/LXPolishPrompts.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QString u(const char *text) {
    return QString::fromUtf8(text);
}

TEST(PolishComparisonValues, TemperatureIsRoundedToTenthsAndKeptWithinZeroAndOne) {
    const struct {
        double value;
        double expected;
    } cases[] = {
        {0.25, 0.3}, {0.04, 0.0}, {0.05, 0.1}, {0.45, 0.5}, {0.35, 0.4},
        {1.7, 1.0},  {-0.2, 0.0}, {1.04, 1.0}, {0.3, 0.3},  {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(LXCCPolishComparisonTemperature(c.value), c.expected) << c.value;
}

// Parsing accepts surrounding whitespace, a leading dot, an exponent and a negative value, which
// is left for the rounding helper to clamp. It refuses trailing text, a second number, an empty
// field, nan, inf, a comma as the decimal mark, and the last case of non-ASCII bytes.
TEST(PolishComparisonValues, TemperatureFieldTakesExactlyOneNumber) {
    const struct {
        const char *text;
        std::optional<double> expected;
    } cases[] = {{"0.45", 0.45}, {"  0.7 ", 0.7}, {"1", 1.0},     {".5", 0.5},           {"-0.2", -0.2},
                 {"1e-1", 0.1},  {"abc", {}},     {"0.4abc", {}}, {"0.4 0.5", {}},       {"", {}},
                 {"nan", {}},    {"inf", {}},     {"0,5", {}},    {"\xef\xbc\x90.5", {}}};
    for (const auto &c : cases) {
        const std::optional<double> parsed = LXCCParsePolishComparisonTemperature(u(c.text));
        // ASSERT ends the test at a mismatch, so *c.expected below is only read when parsed and
        // expected both hold a value.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_DOUBLE_EQ(*parsed, *c.expected) << c.text;
        }
    }
}

TEST(PolishComparisonValues, FinishedStatusShowsTwoDecimalsAndNeverANegativeDuration) {
    EXPECT_EQ(LXCCPolishComparisonFinishedStatus(1.234), u("完成 · 1.23 秒"));
    // A negative duration is shown as zero, never with a minus sign.
    EXPECT_EQ(LXCCPolishComparisonFinishedStatus(-0.5), u("完成 · 0.00 秒"));
}

// The extension is taken after the last dot only, so "archive.tar.gz" gives "gz", and "a.mp3;rm
// -rf" keeps only the letters and digits of "mp3;rm -rf", giving "mp3rmrf". No extension, a
// trailing dot, or an extension the filter leaves empty gives "audio". A name like ".hidden" uses
// the text after its dot.
TEST(PolishComparisonValues, UploadCopyKeepsOnlyAsciiLettersAndDigitsOfTheExtension) {
    const struct {
        const char *chosen;
        const char *extension;
    } cases[] = {{"/home/u/clip.WAV", "WAV"}, {"/tmp/a.m4a", "m4a"},     {"/x/archive.tar.gz", "gz"},
                 {"/x/noextension", "audio"}, {"/x/名字.音频", "audio"}, {"/x/a.mp3;rm -rf", "mp3rmrf"},
                 {"/x/a.w\xc3\xa4v", "wv"},   {"/x/trailing.", "audio"}, {"/x/.hidden", "hidden"}};
    // Capture 1 is the repeated four-digit group of the uppercase UUID, which is why the extension
    // is read from capture 2.
    const QRegularExpression form(
        u("^brindlecove-polish-comparison-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.(.+)$"));
    for (const auto &c : cases) {
        const QString name = LXCCPolishComparisonUploadFileName(u(c.chosen));
        const QRegularExpressionMatch match = form.match(name);
        ASSERT_TRUE(match.hasMatch()) << name.toStdString();
        EXPECT_EQ(match.captured(2), u(c.extension)) << c.chosen;
    }
    // Two calls with the same path give different names, so the name is not derived from the path
    // alone.
    EXPECT_NE(LXCCPolishComparisonUploadFileName(u("a.wav")), LXCCPolishComparisonUploadFileName(u("a.wav")));
}

class PolishComparisonStyles : public testing::Test {
protected:
    void SetUp() override {
        // ASSERT in SetUp stops the test if either style cannot be stored, since every custom case
        // below needs both.
        ASSERT_TRUE(LXUpsertCustomPolishStyle(u("s1"), u("会议纪要"), u("整理成会议纪要")));
        ASSERT_TRUE(LXUpsertCustomPolishStyle(u("s2"), u("邮件"), u("写成邮件")));
    }
};

TEST_F(PolishComparisonStyles, TitlesListThePresetsThenTheNamedCustomStyles) {
    EXPECT_EQ(LXCCPolishComparisonStyleTitles(),
              QStringList({u("风格1 · 自然"), u("风格2 · 整理"), u("风格3 · 结构"), u("自定义 · 会议纪要"),
                           u("自定义 · 邮件")}));
}

// Malformed or unknown identifiers all show the first preset's title. These include an
// out-of-range preset number, an empty number, a custom id that is not stored, an empty string and
// an id without its prefix.
TEST_F(PolishComparisonStyles, IdentifierAndTitleTranslateBothWays) {
    const struct {
        const char *identifier;
        const char *title;
    } toTitle[] = {
        {"preset:1", "风格1 · 自然"},    {"preset:2", "风格2 · 整理"}, {"preset:3", "风格3 · 结构"},
        {"preset:7", "风格1 · 自然"},    {"preset:", "风格1 · 自然"},  {"custom:s2", "自定义 · 邮件"},
        {"custom:gone", "风格1 · 自然"}, {"", "风格1 · 自然"},         {"s1", "风格1 · 自然"}};
    for (const auto &c : toTitle)
        EXPECT_EQ(LXCCPolishComparisonStyleTitle(u(c.identifier)), u(c.title)) << c.identifier;

    // A title is matched whole: a custom name without its prefix, an unknown custom name and an
    // empty title all give "preset:1".
    const struct {
        const char *title;
        const char *identifier;
    } toIdentifier[] = {{"风格2 · 整理", "preset:2"},
                        {"风格3 · 结构", "preset:3"},
                        {"自定义 · 会议纪要", "custom:s1"},
                        {"自定义 · 邮件", "custom:s2"},
                        {"自定义 · 不存在", "preset:1"},
                        {"会议纪要", "preset:1"},
                        {"", "preset:1"}};
    for (const auto &c : toIdentifier)
        EXPECT_EQ(LXCCPolishComparisonStyleIdentifierForTitle(u(c.title)), u(c.identifier)) << c.title;
}

TEST_F(PolishComparisonStyles, NewModulesStartFromTheStyleSelectedForDictation) {
    // The module's starting style follows the dictation selection, first preset level 2 and then
    // custom style s1.
    LXSelectPresetPolishStyle(2);
    EXPECT_EQ(LXCCPolishComparisonStyleIdentifierForCurrentSelection(), u("preset:2"));
    LXSelectCustomPolishStyle(u("s1"));
    EXPECT_EQ(LXCCPolishComparisonStyleIdentifierForCurrentSelection(), u("custom:s1"));
    // Removing only the stored custom id leaves the stored level at custom, as the next check
    // confirms, so the fallback to preset:1 comes from the missing id.
    platform::Defaults::standard().remove(LXSelectedCustomPolishStyleIDKey);
    EXPECT_EQ(LXStoredPolishStyleLevel(), LXPolishStyleCustomLevel);
    EXPECT_EQ(LXCCPolishComparisonStyleIdentifierForCurrentSelection(), u("preset:1"));
}

} // namespace
