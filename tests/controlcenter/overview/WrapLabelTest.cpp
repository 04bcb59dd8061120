/*
 * Checks how the wrapping label breaks and cuts text in a 198 by 38 frame at 11.5 points.
 * displayedLines() returns the lines as shown, after wrapping and after the last allowed line is
 * cut with an ellipsis.
 */
#include "OverviewRecords.h"

#include "controlcenter/overview/LXCCWrapLabel.h"
#include "kit/LXCCPalette.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The label is taken over by the unique_ptr; the line limit is set after construction, and 0 means
// no limit.
std::unique_ptr<LXCCWrappingLabel> highlight(const QString &text, int maximumLines) {
    std::unique_ptr<LXCCWrappingLabel> label(
        LXCCWrapLabel(text, 11.5, QFont::Medium, LXCCPrimaryText(), QRectF(32, 52, 198, 38)));
    label->setMaximumNumberOfLines(maximumLines);
    return label;
}

TEST(OverviewWrapLabel, ShortTextStaysOnOneLine) {
    EXPECT_EQ(highlight(QStringLiteral("最常在 Safari 中使用"), 2)->displayedLines(),
              QStringList{QStringLiteral("最常在 Safari 中使用")});
    // Empty text still shows one empty line, not none.
    EXPECT_EQ(highlight(QString(), 2)->displayedLines(), QStringList{QString()});
}

TEST(OverviewWrapLabel, LongTextIsCutAtTheEndOfTheLastLineAllowed) {
    const QString name =
        QStringLiteral("A Very Long Application Name That Keeps Going Well Beyond Two Lines Of Text");
    const auto label = highlight(QStringLiteral("最常在 %1 中使用").arg(name), 2);
    const QStringList lines = label->displayedLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("最常在 A Very")));
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    const QFontMetricsF metrics(label->font());
    for (const QString &line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), 198 - 4) << line.toStdString();

    // Without a limit every line shows and nothing is cut.
    const QStringList all = highlight(QStringLiteral("最常在 %1 中使用").arg(name), 0)->displayedLines();
    EXPECT_GT(all.size(), 2);
    EXPECT_TRUE(all.last().endsWith(QStringLiteral("中使用")));
}

TEST(OverviewWrapLabel, ChineseWrapsBetweenCharacters) {
    const QString text(40, QChar(0x5b57));
    const QStringList lines = highlight(text, 2)->displayedLines();
    ASSERT_EQ(lines.size(), 2);
    // Unspaced Chinese breaks between characters, so the first line is neither tiny nor the whole
    // text.
    EXPECT_TRUE(lines[0].size() > 5 && lines[0].size() < 40);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
}

} // namespace
