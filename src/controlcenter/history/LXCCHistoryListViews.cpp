#include "controlcenter/history/LXCCHistoryListViews.h"

#include "controlcenter/history/LXCCHistoryRecordText.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCIconView.h"
#include "kit/LXCCPalette.h"
#include "platform/UiFont.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The mark stands in the text as an em space the width of the icon and a plain space.
constexpr char16_t kMarkPlaceholder = u'\u2003';
constexpr double kMarkSide = 13;

void fillBottomLine(QPainter &painter, const QRectF &bounds) {
    painter.fillRect(QRectF(0, bounds.height() - 0.5, bounds.width(), 0.5),
                     LXCCHistoryListSeparator().resolved());
}

QScrollArea *enclosingScrollArea(QWidget *widget) {
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w))
            return area;
    }
    return nullptr;
}

} // namespace

// --- Section header ---

LXCCHistorySectionHeaderView::LXCCHistorySectionHeaderView(QWidget *parent) : LXCCControl(parent) {
    setFocusPolicy(Qt::StrongFocus);
    updateAccessibility();
}

void LXCCHistorySectionHeaderView::setSectionTitle(const QString &title) {
    m_sectionTitle = title.isNull() ? QStringLiteral("") : title;
    setAccessibleName(QStringLiteral("历史记录分组：%1").arg(m_sectionTitle));
    updateAccessibility();
    update();
}

void LXCCHistorySectionHeaderView::setCollapsed(bool collapsed) {
    m_collapsed = collapsed;
    updateAccessibility();
    update();
}

QString LXCCHistorySectionHeaderView::accessibleValueText() const {
    return m_collapsed ? QStringLiteral("已折叠") : QStringLiteral("已展开");
}

void LXCCHistorySectionHeaderView::updateAccessibility() {
    setAccessibleDescription(
        QStringLiteral("点击%1%2的历史记录")
            .arg(m_collapsed ? QStringLiteral("展开") : QStringLiteral("收起"), m_sectionTitle));
}

void LXCCHistorySectionHeaderView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QColor metadata = LXCCHistoryMetadataText().resolved();
    const double x = bounds.width() - 23;
    QPainterPath chevron;
    if (m_collapsed) {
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
    painter.drawText(QRectF(12, std::floor((bounds.height() - textHeight) / 2),
                            std::max(bounds.width() - 52, 1.0), textHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, m_sectionTitle);
    fillBottomLine(painter, bounds);
    if (showsKeyboardFocus())
        drawKeyboardFocus(painter, bounds.adjusted(1, 1, -1, -1), 4);
}

void LXCCHistorySectionHeaderView::mousePressEvent(QMouseEvent *event) {
    if (!isEnabled())
        return;
    setFocus(Qt::MouseFocusReason);
    if (LXCCPointInBounds(rect(), event->position()))
        sendAction();
}

// --- Favourite button ---

LXCCHistoryFavoriteButton::LXCCHistoryFavoriteButton(QWidget *parent) : LXCCControl(parent) {
    setFocusPolicy(Qt::TabFocus);
    setFavoriteRecord(false);
}

void LXCCHistoryFavoriteButton::setFavoriteRecord(bool favorite) {
    m_favoriteRecord = favorite;
    const QString title = favorite ? QStringLiteral("取消收藏") : QStringLiteral("收藏");
    setToolTip(title);
    setAccessibleName(title);
    update();
}

QString LXCCHistoryFavoriteButton::accessibleValueText() const {
    return m_favoriteRecord ? QStringLiteral("已收藏") : QStringLiteral("未收藏");
}

void LXCCHistoryFavoriteButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const double side = 10.5;
    painter.translate((width() - side) / 2, (height() - side) / 2);
    LXCCDrawIcon(painter, m_favoriteRecord ? LXCCIconHeartFill : LXCCIconHeart, QSizeF(side, side),
                 (m_favoriteRecord ? LXCCHistoryAccent() : LXCCTertiaryText()).resolved());
    painter.resetTransform();
    if (showsKeyboardFocus())
        drawKeyboardFocus(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 5);
}

void LXCCHistoryFavoriteButton::mousePressEvent(QMouseEvent *event) {
    event->accept();
}

void LXCCHistoryFavoriteButton::mouseReleaseEvent(QMouseEvent *event) {
    if (isEnabled() && LXCCPointInBounds(rect(), event->position()))
        sendAction();
}

// --- Row ---

LXCCHistoryRowView::LXCCHistoryRowView(QWidget *parent) : LXCCHoverControl(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(QAccessible::Row);
    m_favoriteButton = new LXCCHistoryFavoriteButton(this);
    LXCCSetFrame(m_favoriteButton, QRectF(std::max(width() - 38.0, 0.0), 1, 30, 28));
    m_favoriteButton->hide();
}

void LXCCHistoryRowView::setProvenanceRange(qsizetype start, qsizetype length) {
    m_provenanceStart = start;
    m_provenanceLength = length;
}

void LXCCHistoryRowView::setSelectedRecord(bool selected) {
    m_selectedRecord = selected;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::SelectionAdd);
        QAccessible::updateAccessibility(&event);
    }
    updateFavoriteButtonVisibility();
    update();
}

void LXCCHistoryRowView::setFavoriteRecord(bool favorite) {
    m_favoriteRecord = favorite;
    m_favoriteButton->setFavoriteRecord(favorite);
    updateFavoriteButtonVisibility();
}

void LXCCHistoryRowView::updateFavoriteButtonVisibility() {
    m_favoriteButton->setVisible(m_favoriteRecord || hovered() || m_selectedRecord);
}

void LXCCHistoryRowView::enterEvent(QEnterEvent *event) {
    LXCCHoverControl::enterEvent(event);
    updateFavoriteButtonVisibility();
}

void LXCCHistoryRowView::leaveEvent(QEvent *event) {
    LXCCHoverControl::leaveEvent(event);
    updateFavoriteButtonVisibility();
}

void LXCCHistoryRowView::resizeEvent(QResizeEvent *event) {
    LXCCHoverControl::resizeEvent(event);
    LXCCSetFrame(m_favoriteButton, QRectF(std::max(width() - 38.0, 0.0), 1, 30, 28));
}

QString LXCCHistoryRowView::drawnText() const {
    const QString snippet = m_snippetText.isEmpty() ? QStringLiteral("无文本") : m_snippetText;
    if (!m_systemIssueRecord)
        return snippet;
    return QString(QChar(kMarkPlaceholder)) + QLatin1Char(' ') + snippet;
}

QList<LXCCHistoryRowView::StyledRange> LXCCHistoryRowView::styledRanges() const {
    QList<StyledRange> ranges;
    const QString text = drawnText();
    const qsizetype markLength = m_systemIssueRecord ? 2 : 0;
    if (m_systemIssueRecord)
        ranges.append({0, 1, Style::Mark});
    if (m_provenanceStart >= 0 && m_provenanceStart + m_provenanceLength + markLength <= text.size())
        ranges.append({m_provenanceStart + markLength, m_provenanceLength, Style::Provenance});
    for (const auto &[start, length] : LXCCHistoryQueryRanges(text, m_queryText, markLength))
        ranges.append({start, length, Style::Highlight});
    return ranges;
}

void LXCCHistoryRowView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const double contentWidth = bounds.width() - 24;
    if (m_selectedRecord) {
        painter.fillRect(bounds, LXCCHistoryAccentTint().resolved());
        painter.fillRect(QRectF(0, 0, 3, bounds.height()), LXCCHistoryAccent().resolved());
    }

    const QFont timeFont = platform::uiFont(10.5);
    painter.setFont(timeFont);
    painter.setPen(LXCCHistoryMetadataText().resolved());
    const QRectF timeRect(12, 9, std::max(contentWidth - 34, 1.0), 15);
    painter.drawText(timeRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(timeFont).elidedText(m_timeText, Qt::ElideRight, timeRect.width()));

    // The snippet: two lines at most, the last one cut with an ellipsis.
    const QFont snippetFont = platform::uiFont(12);
    const QColor snippetColor = (m_failedRecord ? LXCCSecondaryText() : LXCCPrimaryText()).resolved();
    QList<QTextLayout::FormatRange> formats;
    for (const StyledRange &range : styledRanges()) {
        QTextCharFormat format;
        if (range.style == Style::Mark) {
            format.setFont(platform::uiFont(kMarkSide));
        } else if (range.style == Style::Provenance) {
            format.setFont(platform::uiFont(11.5));
            format.setForeground(LXCCHistoryMetadataText().resolved());
        } else {
            format.setFont(platform::uiFont(12, QFont::Medium));
            format.setForeground(LXCCHistoryAccent().resolved());
        }
        formats.append({int(range.start), int(range.length), format});
    }
    const QRectF textRect(12, 27, contentWidth, 38);
    const QString text = drawnText();
    const double lineSpacing = 2;
    QTextLayout layout(text, snippetFont);
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    int lastFitting = -1;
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
        while (end > line.textStart() && line.cursorToX(int(end)) > room)
            --end;
        QTextLayout tail(text.mid(line.textStart(), end - line.textStart()) + ellipsis, snippetFont);
        QList<QTextLayout::FormatRange> tailFormats;
        for (const QTextLayout::FormatRange &f : formats) {
            const int start = std::max(f.start, line.textStart());
            const int stop = std::min(f.start + f.length, int(end));
            if (stop > start)
                tailFormats.append({start - line.textStart(), stop - start, f.format});
        }
        tail.setFormats(tailFormats);
        tail.beginLayout();
        QTextLine only = tail.createLine();
        only.setLineWidth(1e6);
        tail.endLayout();
        tail.draw(&painter, QPointF(textRect.left(), textRect.top() + line.y()));
    }
    if (m_systemIssueRecord && lastFitting >= 0) {
        const QTextLine first = layout.lineAt(0);
        const double markTop = textRect.top() + first.y() + (first.height() - kMarkSide) / 2;
        painter.save();
        painter.translate(textRect.left(), markTop);
        LXCCDrawIcon(painter, LXCCIconExclamationCircle, QSizeF(kMarkSide, kMarkSide), LXCCRed().resolved());
        painter.restore();
    }

    fillBottomLine(painter, bounds);
    if (showsKeyboardFocus())
        drawKeyboardFocus(painter, bounds.adjusted(1, 1, -1, -1), 4);
}

void LXCCHistoryRowView::mousePressEvent(QMouseEvent *event) {
    if (!isEnabled())
        return;
    event->accept();
    setFocus(Qt::MouseFocusReason);
    sendAction();
}

void LXCCHistoryRowView::keyPressEvent(QKeyEvent *event) {
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) {
        LXCCHoverControl::keyPressEvent(event);
        return;
    }
    event->accept();
    QWidget *container = parentWidget();
    if (!container)
        return;
    QList<LXCCHistoryRowView *> rows;
    for (QObject *child : container->children()) {
        if (auto *row = qobject_cast<LXCCHistoryRowView *>(child))
            rows.append(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const LXCCHistoryRowView *a, const LXCCHistoryRowView *b) {
        return a->y() < b->y();
    });
    const qsizetype index = rows.indexOf(this);
    const qsizetype neighbour = index + (event->key() == Qt::Key_Up ? -1 : 1);
    if (index < 0 || neighbour < 0 || neighbour >= rows.size())
        return;
    LXCCHistoryRowView *next = rows.at(neighbour);
    next->setFocus(Qt::OtherFocusReason);
    if (QScrollArea *area = enclosingScrollArea(next))
        area->ensureWidgetVisible(next, 0, 0);
    next->sendAction();
}

// --- Separator ---

LXCCHistoryListSeparatorView::LXCCHistoryListSeparatorView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXCCHistoryListSeparatorView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), LXCCHistoryListSeparator().resolved());
}
