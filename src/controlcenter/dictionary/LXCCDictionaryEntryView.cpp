/*
 * One row of the dictionary list: a rounded cell with the entry's text, plus edit and delete icon
 * buttons that fade in while the row is hovered or has the keyboard focus. Hover and focus are
 * held in m_hovered and m_keyboardFocused, and each change calls updateActionVisibility, so
 * LXCCActionButtonsFade checks its predicate again. Entering or pressing a row clears those states
 * on its sibling rows, so only one row looks active. Return or Enter and Backspace or Delete click
 * the buttons, so the keys and the mouse reach the same handlers. A term is drawn as one line; a
 * rule is drawn as its left side, an arrow and its right side, with LXCCDictionaryRuleLeftWidth
 * dividing the width.
 */
#include "controlcenter/dictionary/LXCCDictionaryEntryView.h"

#include "controlcenter/dictionary/LXCCDictionaryEntries.h"
#include "controlcenter/dictionary/LXCCDictionaryIconButton.h"
#include "kit/LXCCActionButtonsFade.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCPalette.h"
#include "platform/UiFont.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double buttonSize = 26;
constexpr double buttonRightInset = 7;
constexpr double buttonGap = 2;
// The 66 reserve is larger than the 61 the right inset and the two buttons take (7 + 26 + 2 + 26),
// leaving a gap before the text.
constexpr double actionReserve = 66;
constexpr double textInset = 12;
constexpr double minimumTextWidth = 20;
constexpr double cornerRadius = 9;
constexpr double fontSize = 12.5;

LXCCDictionaryIconButton *makeButton(LXCCDictionaryIconButton::Glyph glyph, const QString &name,
                                     const QString &tooltip, QWidget *parent) {
    auto *button = new LXCCDictionaryIconButton(glyph, parent);
    button->setToolTip(tooltip);
    button->setAccessibleName(name);
    // The buttons start hidden; the fade is what shows them.
    button->hide();
    return button;
}

void drawText(QPainter &painter, const QString &text, const QRectF &box, const QColor &color) {
    painter.setPen(color);
    // The text is cut with an ellipsis to the box width, on a single line.
    const QString shown = QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

} // namespace

double LXCCDictionaryRuleLeftWidth(double lineWidth, double arrowWidth, double leftTextWidth,
                                   double rightTextWidth) {
    // The 10 is the two 5-pixel gaps around the arrow that paintEvent leaves.
    const double available = lineWidth - arrowWidth - 10;
    // Half the room, floored, and never under minimumTextWidth (20) even when the line is tiny.
    const double half = std::floor(std::max(available / 2, minimumTextWidth));
    const double left = std::ceil(leftTextWidth);
    const double right = std::max(std::ceil(rightTextWidth), minimumTextWidth);
    const bool leftFits = left <= half;
    const bool rightFits = right <= available - half;
    // When both sides fit their half, or neither does, the room is split evenly.
    if (leftFits == rightFits)
        return half;
    if (leftFits)
        return std::min(half, std::max({left, available - right, minimumTextWidth}));
    // Only the right fits, so the left grows toward its text but leaves the right its width, and
    // never drops below half. Example: left 150 and right 40 return max(89, min(150, 138)) = 138.
    return std::max(half, std::min(left, available - right));
}

LXCCDictionaryEntryView::LXCCDictionaryEntryView(QWidget *parent) : LXCCFlippedView(parent) {
    m_editButton = makeButton(LXCCDictionaryIconButton::Glyph::Pencil, QStringLiteral("编辑词条"),
                              QStringLiteral("编辑这个词条"), this);
    m_deleteButton = makeButton(LXCCDictionaryIconButton::Glyph::Bin, QStringLiteral("删除词条"),
                                QStringLiteral("删除这个词条"), this);
    m_deleteButton->setDestructive(true);
    m_actionFade = new LXCCActionButtonsFade(this, m_editButton, m_deleteButton,
                                             [this] { return m_hovered || m_keyboardFocused; });
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(QStringLiteral("按回车键编辑，按删除键删除"));
    layoutActionButtons();
}

void LXCCDictionaryEntryView::setCanonicalEntry(const QString &entry) {
    // A null string is stored as an empty one.
    m_canonicalEntry = entry.isNull() ? QStringLiteral("") : entry;
    // m_correction only records whether the entry is a rule; paintEvent parses the two sides
    // again.
    m_correction = LXCCDictionaryCorrectionComponents(m_canonicalEntry).has_value();
    // The accessible name uses the display form with "→". The drawn text of a term comes from
    // m_displayTitle, which is set on its own.
    setAccessibleName(LXCCDictionaryDisplayEntry(m_canonicalEntry));
    update();
}

void LXCCDictionaryEntryView::setDisplayTitle(const QString &title) {
    m_displayTitle = title.isNull() ? QStringLiteral("") : title;
    setToolTip(m_displayTitle);
    update();
}

void LXCCDictionaryEntryView::setFrame(const QRectF &frame) {
    LXCCSetFrame(this, frame);
    layoutActionButtons();
}

double LXCCDictionaryEntryView::actionOpacity() const {
    return m_actionFade->opacity();
}

void LXCCDictionaryEntryView::enterEvent(QEnterEvent *event) {
    LXCCFlippedView::enterEvent(event);
    // Siblings are cleared first, so a row that never received its leave event stops looking
    // active.
    clearSiblingInteractionState();
    m_hovered = true;
    updateActionVisibility(true);
    update();
}

void LXCCDictionaryEntryView::leaveEvent(QEvent *event) {
    LXCCFlippedView::leaveEvent(event);
    m_hovered = false;
    // The pointer has left both buttons as well, so their hover is cleared with the row's.
    m_editButton->setHovered(false);
    m_deleteButton->setHovered(false);
    updateActionVisibility(true);
    update();
}

void LXCCDictionaryEntryView::focusInEvent(QFocusEvent *event) {
    LXCCFlippedView::focusInEvent(event);
    m_keyboardFocused = true;
    updateActionVisibility(true);
    update();
}

void LXCCDictionaryEntryView::focusOutEvent(QFocusEvent *event) {
    LXCCFlippedView::focusOutEvent(event);
    m_keyboardFocused = false;
    updateActionVisibility(true);
    update();
}

void LXCCDictionaryEntryView::mousePressEvent(QMouseEvent *) {
    // Not the flipped view's press, which would take the focus out of the window.
    clearSiblingInteractionState();
    // Focusing the row makes focusInEvent show the buttons.
    setFocus(Qt::MouseFocusReason);
}

void LXCCDictionaryEntryView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The key presses the edit button, so it runs the same click handlers as the mouse.
        m_editButton->click();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        m_deleteButton->click();
        return;
    default:
        // All other keys go to the base view.
        LXCCFlippedView::keyPressEvent(event);
    }
}

void LXCCDictionaryEntryView::resizeEvent(QResizeEvent *event) {
    LXCCFlippedView::resizeEvent(event);
    layoutActionButtons();
}

void LXCCDictionaryEntryView::clearSiblingInteractionState() {
    if (!parentWidget())
        return;
    for (auto *row : parentWidget()->findChildren<LXCCDictionaryEntryView *>(Qt::FindDirectChildrenOnly)) {
        if (row == this)
            continue;
        // Rows that look inactive are left alone.
        if (!row->m_hovered && !row->m_keyboardFocused && !row->m_editButton->hovered() &&
            !row->m_deleteButton->hovered())
            continue;
        // The sibling may keep the keyboard focus; it only stops looking focused.
        row->m_hovered = false;
        row->m_keyboardFocused = false;
        row->m_editButton->setHovered(false);
        row->m_deleteButton->setHovered(false);
        // Not animated, so the sibling's buttons vanish at once while this row's buttons fade in.
        row->updateActionVisibility(false);
        row->update();
    }
}

void LXCCDictionaryEntryView::layoutActionButtons() {
    // The buttons are vertically centred and floored to a whole pixel.
    const double y = std::floor((height() - buttonSize) / 2);
    // The delete button sits 7 from the right edge and the edit button 2 to its left. Example:
    // width 300 puts delete at 267 and edit at 239. Both stop at 0 on narrow rows.
    const double deleteX = std::max(width() - buttonRightInset - buttonSize, 0.0);
    LXCCSetFrame(m_deleteButton, {deleteX, y, buttonSize, buttonSize});
    LXCCSetFrame(m_editButton, {std::max(deleteX - buttonGap - buttonSize, 0.0), y, buttonSize, buttonSize});
}

void LXCCDictionaryEntryView::updateActionVisibility(bool animated) {
    m_actionFade->update(animated);
}

void LXCCDictionaryEntryView::paintEvent(QPaintEvent *event) {
    LXCCFlippedView::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = m_hovered || m_keyboardFocused;
    // The half-pixel inset keeps the thin border on the pixel grid.
    const QRectF cell = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // An active row gets a faint accent fill and a stronger accent border; other rows get the
    // inset colour and the plain border.
    painter.setBrush((active ? LXCCAccent().withAlpha(0.055) : LXCCInsetColor()).resolved());
    painter.setPen(active ? QPen(LXCCAccent().withAlpha(0.28).resolved(), 0.75)
                          : QPen(LXCCBorder().resolved(), 0.5));
    painter.drawRoundedRect(cell, cornerRadius, cornerRadius);

    painter.setFont(platform::uiFont(fontSize));
    const QFontMetricsF metrics(painter.font());
    // The line height is measured from a fixed sample with CJK and Latin glyphs, so every row uses
    // the same text box whatever its entry.
    const double lineHeight = std::ceil(metrics.boundingRect(QStringLiteral("中Ab")).height());
    const double y = std::floor((height() - lineHeight) / 2);
    // The text takes the room of the edit and delete buttons while they are away, and
    // stops short of them while they show.
    const double textWidth =
        std::max(width() - textInset - (active ? actionReserve : textInset), minimumTextWidth);
    const QColor primary = LXCCPrimaryText().resolved();
    // The two sides are parsed again only for rows marked as rules.
    const auto rule = m_correction ? LXCCDictionaryCorrectionComponents(m_canonicalEntry) : std::nullopt;
    if (!rule) {
        // A term draws m_displayTitle, not the canonical entry.
        drawText(painter, m_displayTitle, {textInset, y, textWidth, lineHeight}, primary);
        return;
    }
    const QString arrow = QStringLiteral("→");
    const double arrowWidth = std::ceil(metrics.horizontalAdvance(arrow));
    const double leftWidth =
        LXCCDictionaryRuleLeftWidth(textWidth, arrowWidth, metrics.horizontalAdvance(rule->first),
                                    metrics.horizontalAdvance(rule->second));
    drawText(painter, rule->first, {textInset, y, leftWidth, lineHeight}, primary);
    // The 5-pixel gaps on each side of the arrow match the 10 subtracted in
    // LXCCDictionaryRuleLeftWidth.
    const double arrowX = textInset + leftWidth + 5;
    drawText(painter, arrow, {arrowX, y, arrowWidth, lineHeight}, LXCCSecondaryText().resolved());
    const double rightX = arrowX + arrowWidth + 5;
    drawText(painter, rule->second,
             {rightX, y, std::max(textInset + textWidth - rightX, minimumTextWidth), lineHeight}, primary);
}
