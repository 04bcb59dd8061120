/*
 * Paints the pieces of the history list with a QPainter: section headers with a chevron, record
 * rows with a time line and a snippet of two lines at most, the favourite heart, and a thin
 * separator widget. LXCCHistoryRowPrepareDrawing runs once per row content and builds the drawn
 * text and its styled ranges (mark, provenance, query highlights). drawSnippet turns those ranges
 * into text formats. The header and row painters translate to the item's top-left and work in
 * item-local coordinates between save and restore.
 */
#include "controlcenter/history/LXCCHistoryListViews.h"

#include "controlcenter/history/LXCCHistoryRecordText.h"
#include "kit/LXCCControl.h"
#include "kit/LXCCIconView.h"
#include "kit/LXCCPalette.h"
#include "platform/UiFont.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The mark stands in the text as an em space the width of the icon and a plain space.
constexpr char16_t kMarkPlaceholder = u'\u2003';
// The same value is the icon's side and the point size of the placeholder's font.
constexpr double kMarkSide = 13;

void fillBottomLine(QPainter &painter, const QRectF &bounds) {
    // A half-pixel line along the bottom of the item-local rect.
    painter.fillRect(QRectF(0, bounds.height() - 0.5, bounds.width(), 0.5),
                     LXCCHistoryListSeparator().resolved());
}

// The snippet: two lines at most, the last one cut with an ellipsis.
void drawSnippet(QPainter &painter, const LXCCHistoryRowContent &content, const QRectF &textRect) {
    const QFont snippetFont = platform::uiFont(12);
    const QColor snippetColor = (content.failedRecord ? LXCCSecondaryText() : LXCCPrimaryText()).resolved();
    QList<QTextLayout::FormatRange> formats;
    for (const LXCCHistoryRowStyledRange &range : content.styledRanges) {
        QTextCharFormat format;
        // Mark ranges only change the font size; provenance is smaller and in the metadata colour;
        // any other style is medium weight in the accent colour.
        if (range.style == LXCCHistoryRowStyle::Mark) {
            format.setFont(platform::uiFont(kMarkSide));
        } else if (range.style == LXCCHistoryRowStyle::Provenance) {
            format.setFont(platform::uiFont(11.5));
            format.setForeground(LXCCHistoryMetadataText().resolved());
        } else {
            format.setFont(platform::uiFont(12, QFont::Medium));
            format.setForeground(LXCCAccentText().resolved());
        }
        formats.append({int(range.start), int(range.length), format});
    }
    const QString &text = content.drawnText;
    const double lineSpacing = 2;
    QTextLayout layout(text, snippetFont);
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    int lastFitting = -1;
    // Lines are laid out until the next one would pass the box's bottom. The first line is kept
    // even if it is taller than the box, so lastFitting stays -1 only when the text makes no line.
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textRect.width());
        line.setPosition(QPointF(0, y));
        if (y + line.height() > textRect.height() && lastFitting >= 0)
            break;
        lastFitting = line.lineNumber();
        y += line.height() + lineSpacing;
    }
    layout.endLayout();
    painter.setPen(snippetColor);
    // The last kept line is cut when it ends before the text does.
    const bool cut =
        lastFitting >= 0 &&
        layout.lineAt(lastFitting).textStart() + layout.lineAt(lastFitting).textLength() < text.size();
    for (int i = 0; i <= lastFitting; ++i) {
        const QTextLine line = layout.lineAt(i);
        if (i < lastFitting || !cut) {
            line.draw(&painter, textRect.topLeft());
            continue;
        }
        // The last line again on its own, its text cut to leave room for the ellipsis.
        const QString ellipsis = QStringLiteral("…");
        const double room = textRect.width() - QFontMetricsF(snippetFont).horizontalAdvance(ellipsis);
        qsizetype end = line.textStart() + line.textLength();
        // Characters are dropped from the end until the cut's x fits the room left for the
        // ellipsis; this can reach the line's start, leaving only the ellipsis.
        while (end > line.textStart() && line.cursorToX(int(end)) > room)
            --end;
        QTextLayout tail(text.mid(line.textStart(), end - line.textStart()) + ellipsis, snippetFont);
        QList<QTextLayout::FormatRange> tailFormats;
        // Formats are clipped to the kept part of the line and shifted to start at 0 in the tail's
        // own text, so the mark and highlights keep their styles.
        for (const QTextLayout::FormatRange &f : formats) {
            const int start = std::max(f.start, line.textStart());
            const int stop = std::min(f.start + f.length, int(end));
            if (stop > start)
                tailFormats.append({start - line.textStart(), stop - start, f.format});
        }
        tail.setFormats(tailFormats);
        tail.beginLayout();
        QTextLine only = tail.createLine();
        // A very large width keeps the tail on one line; the cut above already makes it fit.
        only.setLineWidth(1e6);
        tail.endLayout();
        tail.draw(&painter, QPointF(textRect.left(), textRect.top() + line.y()));
    }
    // The icon is drawn over the placeholder at the start of the first line, centred on that
    // line's height.
    if (content.systemIssueRecord && lastFitting >= 0) {
        const QTextLine first = layout.lineAt(0);
        const double markTop = textRect.top() + first.y() + (first.height() - kMarkSide) / 2;
        painter.save();
        painter.translate(textRect.left(), markTop);
        LXCCDrawIcon(painter, LXCCIconExclamationCircle, QSizeF(kMarkSide, kMarkSide), LXCCRed().resolved());
        painter.restore();
    }
}

} // namespace

void LXCCHistoryRowPrepareDrawing(LXCCHistoryRowContent &content) {
    // An empty snippet is drawn as a fixed placeholder text.
    const QString snippet = content.snippetText.isEmpty() ? QStringLiteral("无文本") : content.snippetText;
    const QString &text = content.drawnText =
        content.systemIssueRecord ? QString(QChar(kMarkPlaceholder)) + QLatin1Char(' ') + snippet : snippet;
    QList<LXCCHistoryRowStyledRange> &ranges = content.styledRanges;
    ranges.clear();
    // Ranges measured on the snippet are shifted by the two-character prefix. Example: provenance
    // 0..4 becomes 2..6 when the mark is shown.
    const qsizetype markLength = content.systemIssueRecord ? 2 : 0;
    if (content.systemIssueRecord)
        ranges.append({0, 1, LXCCHistoryRowStyle::Mark});
    // The provenance range is kept only while it lies within the drawn text after the shift.
    if (content.provenanceStart >= 0 &&
        content.provenanceStart + content.provenanceLength + markLength <= text.size())
        ranges.append({content.provenanceStart + markLength, content.provenanceLength,
                       LXCCHistoryRowStyle::Provenance});
    for (const auto &[start, length] : LXCCHistoryQueryRanges(text, content.queryText, markLength))
        ranges.append({start, length, LXCCHistoryRowStyle::Highlight});
}

QRectF LXCCHistoryFavoriteRect(double width) {
    // A 30×28 rect 38 px from the right edge, clamped at 0 for narrow items, relative to the item;
    // width 300 gives x 262.
    return QRectF(std::max(width - 38.0, 0.0), 1, 30, 28);
}

void LXCCHistoryPaintSectionHeader(QPainter &painter, const QRectF &bounds, const QString &title,
                                   bool collapsed, bool keyboardFocus) {
    painter.save();
    painter.translate(bounds.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF local(QPointF(0, 0), bounds.size());
    const QColor metadata = LXCCHistoryMetadataText().resolved();
    // The chevron's centre is 23 px from the right: it points right when collapsed and down when
    // expanded.
    const double x = local.width() - 23;
    QPainterPath chevron;
    if (collapsed) {
        chevron.moveTo(x - 2, 11);
        chevron.lineTo(x + 2, 15);
        chevron.lineTo(x - 2, 19);
    } else {
        chevron.moveTo(x - 4, 13);
        chevron.lineTo(x, 17);
        chevron.lineTo(x + 4, 13);
    }
    painter.strokePath(chevron, QPen(metadata, 1.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    const QFont font = platform::uiFont(11.5, QFont::Medium);
    const double textHeight = QFontMetricsF(font).height();
    painter.setFont(font);
    painter.setPen(metadata);
    // The title starts at 12 px and stops 40 px before the right edge, clear of the chevron; floor
    // keeps its top on a whole pixel.
    painter.drawText(QRectF(12, std::floor((local.height() - textHeight) / 2),
                            std::max(local.width() - 52, 1.0), textHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
    fillBottomLine(painter, local);
    if (keyboardFocus)
        LXCCDrawFocusBorder(painter, local.adjusted(1, 1, -1, -1), 4);
    painter.restore();
}

void LXCCHistoryPaintRow(QPainter &painter, const QRectF &bounds, const LXCCHistoryRowContent &content,
                         bool selected, bool keyboardFocus) {
    painter.save();
    painter.translate(bounds.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF local(QPointF(0, 0), bounds.size());
    // This leaves 12 px margins on each side.
    const double contentWidth = local.width() - 24;
    if (selected) {
        // A selected row gets a tinted background and a 3 px accent bar along its left edge.
        painter.fillRect(local, LXCCHistoryAccentTint().resolved());
        painter.fillRect(QRectF(0, 0, 3, local.height()), LXCCHistoryAccent().resolved());
    }

    const QFont timeFont = platform::uiFont(10.5);
    painter.setFont(timeFont);
    painter.setPen(LXCCHistoryMetadataText().resolved());
    // The time line ends 46 px before the right edge, clear of the heart rect, which starts 38 px
    // before it.
    const QRectF timeRect(12, 9, std::max(contentWidth - 34, 1.0), 15);
    painter.drawText(timeRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(timeFont).elidedText(content.timeText, Qt::ElideRight, timeRect.width()));
    // The snippet box is 38 px tall from y 27, inside the 74 px row.
    drawSnippet(painter, content, QRectF(12, 27, contentWidth, 38));

    fillBottomLine(painter, local);
    if (keyboardFocus)
        LXCCDrawFocusBorder(painter, local.adjusted(1, 1, -1, -1), 4);
    painter.restore();
}

void LXCCHistoryPaintFavorite(QPainter &painter, const QRectF &bounds, bool favorite, bool keyboardFocus) {
    painter.save();
    const double side = 10.5;
    // The icon is centred in the heart rect; the focus border is drawn after the restore, in the
    // same coordinates as `bounds`.
    painter.translate(bounds.x() + (bounds.width() - side) / 2, bounds.y() + (bounds.height() - side) / 2);
    LXCCDrawIcon(painter, favorite ? LXCCIconHeartFill : LXCCIconHeart, QSizeF(side, side),
                 (favorite ? LXCCHistoryAccent() : LXCCTertiaryText()).resolved());
    painter.restore();
    if (keyboardFocus)
        LXCCDrawFocusBorder(painter, bounds.adjusted(1, 1, -1, -1), 5);
}

// --- Separator ---

LXCCHistoryListSeparatorView::LXCCHistoryListSeparatorView(QWidget *parent) : QWidget(parent) {
    // The separator lets mouse events pass through to the widgets under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXCCHistoryListSeparatorView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), LXCCHistoryListSeparator().resolved());
}
