/*
 * Paints the speed-record table as two widgets that let mouse events pass through. The header
 * paints the column titles and the table paints every row. Both ask LXCCMetricTableColumnWidths
 * for the widths at their own width, so titles and cells line up when the two widgets are equally
 * wide. drawWrapped lays out each cell's text inside a box inset 10 points on the left and 4 on
 * the right. The table paints its empty text in the middle when it has no rows.
 */
#include "controlcenter/speedtest/LXCCMetricTableViews.h"

#include "kit/LXCCPalette.h"
#include "kit/LXCCRoundedView.h"
#include "platform/UiFont.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// Each row is drawn this tall. The page sizes the table view at 44 points per row, so both numbers
// have to change together.
constexpr double rowHeight = 44;

QFont rowFont() {
    return platform::uiFont(11.5);
}

// What a stored time ("MM-dd HH:mm:ss") needs on one line in the row font, with the widest
// digit in every place.
double timeTextWidth() {
    const QFontMetricsF metrics(rowFont());
    double widest = 0;
    // Tries each digit doubled in every place, from "00-00 00:00:00" to "99-99 99:99:99", because
    // digits can differ in width in a proportional font. The widest result is kept.
    for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1)) {
        const QString d(2, digit);
        widest = std::max(widest, metrics.horizontalAdvance(QStringLiteral("%1-%1 %1:%1:%1").arg(d)));
    }
    return widest;
}

void drawWrapped(QPainter &painter, const QString &text, const QRectF &box) {
    // Wrapping anywhere keeps long model names inside their column. A line is drawn while its
    // baseline falls inside the box; the font's leading is left out, so two lines of CJK text
    // fit the 34-point box as they do with the system font elsewhere.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, painter.font());
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        // The test runs before the line is drawn: a line whose baseline (y + ascent) would fall
        // below the box is dropped, and so is every line after it.
        if (!line.isValid() || y + line.ascent() > box.height())
            break;
        line.setLineWidth(box.width());
        line.setPosition({0, y});
        line.draw(&painter, box.topLeft());
        // Ascent plus descent plus a 1.5-point gap, without the font's own leading.
        y += line.ascent() + line.descent() + 1.5;
    }
    layout.endLayout();
}

} // namespace

QList<double> LXCCMetricTableColumnWidths(double width) {
    // 10 points before the text and 4 after it, and one more so rounding never wraps it.
    const double time = std::max(94.0, std::ceil(timeTextWidth()) + 15);
    // 232 is the sum of the four fixed columns (56 * 3 + 64). At width 696 with a time column of
    // 94, each model column gets floor((696 - 232 - 94) / 2) = 185. Below 180 the columns are held
    // at 180 and together run wider than the table.
    const double model = std::max(std::floor((width - 232 - time) / 2), 180.0);
    return {time, 56, 56, 56, 64, model, model};
}

LXCCMetricTableHeaderView::LXCCMetricTableHeaderView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXCCMetricTableHeaderView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LXCCClipToEnclosingCard(painter, this);
    painter.fillRect(rect(), LXCCInsetColor().resolved());
    painter.setFont(platform::uiFont(12, QFont::Medium));
    painter.setPen(LXCCSecondaryText().resolved());
    // Seven titles for the seven widths. The loop below indexes this array by the width count, so
    // the two have to stay the same length.
    static const char *const titles[] = {"时间", "录音", "转写", "润色", "总时长", "转写模型", "润色模型"};
    const QList<double> widths = LXCCMetricTableColumnWidths(width());
    double x = 0;
    for (int c = 0; c < widths.size(); ++c) {
        painter.drawText(QRectF(x + 10, 9, widths[c] - 14, 16), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromUtf8(titles[c]));
        x += widths[c];
    }
    const QColor separator = LXCCSeparator().resolved();
    // Hairlines along the top and bottom edges. The half-point height relies on antialiasing.
    painter.fillRect(QRectF(0, 0, width(), 0.5), separator);
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), separator);
}

LXCCMetricTableView::LXCCMetricTableView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXCCMetricTableView::setRows(const QList<LXCCMetricRow> &rows) {
    m_rows = rows;
    update();
}

void LXCCMetricTableView::setEmptyText(const QString &text) {
    m_emptyText = text;
    update();
}

void LXCCMetricTableView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LXCCClipToEnclosingCard(painter, this);
    painter.fillRect(rect(), LXCCCardColor().resolved());
    if (m_rows.isEmpty()) {
        painter.setFont(platform::uiFont(12.5));
        painter.setPen(LXCCSecondaryText().resolved());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
        return;
    }
    painter.setFont(rowFont());
    painter.setPen(LXCCPrimaryText().resolved());
    const QColor separator = LXCCSeparator().resolved();
    const QList<double> widths = LXCCMetricTableColumnWidths(width());
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        // Row r starts at 44 * r. The view is expected to be tall enough for every row, because
        // the table draws them all.
        const double y = rowHeight * double(r);
        double x = 0;
        for (qsizetype c = 0; c < widths.size(); ++c) {
            // A row with fewer than seven cells leaves its later columns blank; cells past the
            // seventh are never drawn.
            if (c < m_rows[r].size())
                drawWrapped(painter, m_rows[r][c], QRectF(x + 10, y + 8, widths[c] - 14, 34));
            x += widths[c];
        }
        painter.fillRect(QRectF(0, y + rowHeight - 0.5, width(), 0.5), separator);
    }
}
