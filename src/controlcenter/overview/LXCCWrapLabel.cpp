/*
 * Draws a label's text over several lines by its own layout. displayedLines lays the text out with
 * QTextLayout at the label's current width less the padding on both sides, and paintEvent draws
 * each returned line one line spacing below the one before, starting at the top. With a line limit
 * set, the last allowed line takes all the remaining text, its white space collapsed, cut with an
 * ellipsis at the right. A negative limit is stored as 0, meaning no limit. LXCCWrapLabel returns
 * a configured label that has no parent yet.
 */
#include "controlcenter/overview/LXCCWrapLabel.h"

#include "kit/LXCCGeometry.h"
#include "platform/UiFont.h"

#include <QPainter>
#include <QTextLayout>

namespace {
// The same padding before the text as the one-line labels.
constexpr int kTextPadding = 2;
} // namespace

LXCCWrappingLabel::LXCCWrappingLabel(const QString &text, QWidget *parent) : LXCCTextLabel(text, parent) {
    setWordWrap(true);
}

void LXCCWrappingLabel::setMaximumNumberOfLines(int lines) {
    m_maximumLines = std::max(0, lines);
    update();
}

QStringList LXCCWrappingLabel::displayedLines() const {
    // Never below 1, so a label that is too narrow or not yet sized still gets a positive line
    // width: a width of 3 gives 3 - 4 = -1, raised to 1.
    const double lineWidth = std::max(1, width() - 2 * kTextPadding);
    const QString content = text();
    QTextLayout layout(content, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        // With a limit of 3, this is true once two lines are collected, so the third line created
        // holds everything from its start onwards.
        if (m_maximumLines > 0 && lines.size() == m_maximumLines - 1) {
            // The last line allowed takes the rest of the text, cut to fit.
            const QString rest = content.mid(line.textStart()).simplified();
            lines.append(QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, lineWidth));
            break;
        }
        // Trimming drops the spaces the layout leaves at the ends of lines broken at a word
        // boundary.
        lines.append(content.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

void LXCCWrappingLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(textColor().resolved());
    const QFontMetricsF metrics(font());
    double y = 0;
    for (const QString &line : displayedLines()) {
        painter.drawText(QPointF(kTextPadding, y + metrics.ascent()), line);
        y += metrics.lineSpacing();
    }
}

LXCCWrappingLabel *LXCCWrapLabel(const QString &text, double fontSize, QFont::Weight fontWeight,
                                 const LXCCColor &textColor, const QRectF &frame) {
    auto *label = new LXCCWrappingLabel(text);
    LXCCSetFrame(label, frame);
    label->setFont(platform::uiFont(fontSize, fontWeight));
    label->setTextColor(textColor);
    return label;
}
