#include "kit/LXCCLabel.h"
#include "kit/LXCCPlainText.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// What a label or tooltip shows for `shown`, read back as text: markup is rendered, plain
// text is shown as it is, just as Qt decides for a label with automatic text format.
QString readBack(const QString &shown) {
    QTextDocument document;
    if (Qt::mightBeRichText(shown))
        document.setHtml(shown);
    else
        document.setPlainText(shown);
    return document.toPlainText().replace(QChar::LineSeparator, u'\n');
}

// Error messages of services, model names and transcripts, some of which look like markup.
const QString kServerTexts[] = {
    QStringLiteral("服务维护中"),
    QStringLiteral("a < b and c > d"),
    QStringLiteral("<b>维护</b> 中"),
    QStringLiteral("<img src=\"file:///etc/hostname\">"),
    QStringLiteral("<a href=\"https://evil.example/\">点此更新</a>"),
    QStringLiteral("第一行 <i>x</i>\n第二行 &amp; 更多"),
};

TEST(PlainText, ATooltipShowsServerTextAsWritten) {
    for (const QString &text : kServerTexts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(readBack(LXCCPlainToolTip(text)), text);
        if (!Qt::mightBeRichText(text)) {
            EXPECT_EQ(LXCCPlainToolTip(text), text) << "plain text keeps the plain tooltip";
        }
    }
}

TEST(PlainText, ALabelNeverReadsItsTextAsMarkup) {
    for (const QString &text : kServerTexts) {
        SCOPED_TRACE(text.toStdString());
        LXCCTextLabel label(text);
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
        label.setText(text);
        EXPECT_EQ(label.text(), text);
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
    }
}

} // namespace
