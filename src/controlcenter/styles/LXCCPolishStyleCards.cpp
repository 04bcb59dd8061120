/*
 * Draws and drives the polish-style cards. The shared base paints a rounded card with a one-line
 * elided title, a wrapped subtitle and the selection mark, and turns a left press followed by a
 * release inside into the control's action. The preset card takes its title and shows focus
 * whenever it has it. The custom row adds edit and delete buttons in its lower-right corner; their
 * fade follows the row's hover and a keyboard-focus flag, and an event filter on the buttons keeps
 * that flag up to date. Appearance changes repaint the card and refresh its shadow area, and
 * resizes refresh the shadow and re-place the buttons.
 */
#include "controlcenter/styles/LXCCPolishStyleCards.h"

#include "controlcenter/dictionary/LXCCDictionaryIconButton.h"
#include "kit/LXCCActionButtonsFade.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCPalette.h"
#include "platform/UiFont.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace {

// The painted outline and the shadow path share this radius and inset, so the shadow follows the
// card's edge exactly.
constexpr double cornerRadius = 14;
// The outline sits 0.75 in, so its 0.5-wide border stroke covers 0.5 to 1.0 from the edge and
// stays inside the widget instead of being clipped at its bounds.
constexpr double outlineInset = 0.75;
// The edit and delete buttons are square; layoutActionButtons derives both of their frames from
// this side.
constexpr double buttonSide = 26;
constexpr double subtitleLineSpacing = 2;

// Turns a null text into an empty non-null one, so stored texts and accessible strings are never
// null; every other text, empty or not, passes through unchanged.
QString orEmpty(const QString &text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// The text wrapped between words (anywhere in a word too long for a line) with two points
// between lines; the last line that fits ends in an ellipsis when more text follows. A line
// fits while its baseline lies in the box: the CJK UI font is taller than its glyphs, and this
// way the custom card's two lines show as the box intends.
void drawWrappedText(QPainter &painter, const QString &text, const QRectF &box) {
    // These metrics are used only to elide the last line, which is drawn as plain text instead of
    // through the layout.
    const QFontMetricsF metrics(painter.font());
    QTextLayout layout(text, painter.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    QList<QTextLine> lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Setting the width is what breaks the text into this line; textStart and textLength are
        // valid only after it.
        line.setLineWidth(box.width());
        if (!lines.isEmpty() && y + line.ascent() > box.height())
            break;
        line.setPosition(QPointF(0, y));
        lines.append(line);
        y += line.height() + subtitleLineSpacing;
    }
    // The layout must end before its lines are drawn.
    layout.endLayout();
    for (int i = 0; i < lines.size(); ++i) {
        const QTextLine &line = lines[i];
        const bool last = i == lines.size() - 1;
        // The index just past this line's text; anything before text.size() means some text was
        // left out.
        const int end = line.textStart() + line.textLength();
        // Only the last kept line is ever cut. All the remaining text from that line's start is
        // collapsed to single spaces and elided to the box width, so the ellipsis shows that more
        // text follows. It is drawn at the baseline where line.draw would have put it.
        if (last && end < text.size()) {
            const QString rest = text.mid(line.textStart()).simplified();
            painter.drawText(QPointF(box.x(), box.y() + line.y() + line.ascent()),
                             metrics.elidedText(rest, Qt::ElideRight, box.width()));
        } else {
            // Line positions are relative to the layout, so the box's top-left corner is the
            // offset.
            line.draw(&painter, box.topLeft());
        }
    }
}

// Creates the button hidden, with the same text as tool tip and accessible name; after that the
// custom row's fade decides when it shows.
LXCCDictionaryIconButton *makeActionButton(LXCCDictionaryIconButton::Glyph glyph, const QString &name,
                                           QWidget *parent) {
    auto *button = new LXCCDictionaryIconButton(glyph, parent);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->hide();
    return button;
}

} // namespace

// The path is the card's inset rounded outline for the given size, so it must be rebuilt whenever
// the size changes. The dark appearance uses 0.18 opacity with a blur of 12; the light one uses
// 0.045 with 10.
LXCCShadowSpec LXCCPolishStyleCardShadow(const QSizeF &size) {
    const bool dark = LXCCAppearanceIsDark();
    LXCCShadowSpec shadow;
    shadow.opacity = dark ? 0.18 : 0.045;
    shadow.radius = dark ? 12 : 10;
    shadow.offset = QPointF(0, 2);
    shadow.path.addRoundedRect(
        QRectF(QPointF(0, 0), size).adjusted(outlineInset, outlineInset, -outlineInset, -outlineInset),
        cornerRadius, cornerRadius);
    return shadow;
}

void LXCCDrawPolishStyleSelectionIndicator(QPainter &painter, bool selected, bool emphasised,
                                           const QRectF &rect) {
    // Returns before touching the painter when there is nothing to draw.
    if (!selected && !emphasised)
        return;
    // The painter's state is saved and restored, so the caller's pen, brush and hints come back
    // unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The 0.75 inset keeps the 1-wide ring inside the rect: an 18-point box gives a circle 16.5
    // across.
    const QRectF circle = rect.adjusted(0.75, 0.75, -0.75, -0.75);
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(LXCCAccent().resolved());
        painter.drawEllipse(circle);
        QColor check(Qt::white);
        check.setAlphaF(0.96);
        QPen pen(check, 1.35);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double x = rect.x(), y = rect.y();
        // The check is drawn relative to the box's top-left corner: down from (4.6, 9.2) to (7.4,
        // 11.7), then up to (13.5, 5.7), inside the 18-point indicator box.
        const QPointF mark[] = {{x + 4.6, y + 9.2}, {x + 7.4, y + 11.7}, {x + 13.5, y + 5.7}};
        painter.drawPolyline(mark, 3);
    } else {
        painter.setPen(QPen(LXCCSecondaryText().withAlpha(0.34).resolved(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }
    painter.restore();
}

// --- shared card ---

LXCCPolishStyleCard::LXCCPolishStyleCard(double subtitleBoxHeight, QWidget *parent)
    : LXCCHoverControl(parent), m_subtitleText(QLatin1String("")), m_subtitleBoxHeight(subtitleBoxHeight) {
    // Assistive tools see a radio button, and accessibleChecked reports the selection.
    setAccessibleRole(QAccessible::RadioButton);
    setCursor(Qt::PointingHandCursor);
}

void LXCCPolishStyleCard::setSelected(bool selected) {
    // Only stores the flag and repaints; the card tells no one about the change.
    m_selected = selected;
    update();
}

void LXCCPolishStyleCard::setSubtitleValue(const QString &text) {
    m_subtitleText = orEmpty(text);
    update();
}

QRectF LXCCPolishStyleCard::titleBox() const {
    // The title starts 16 in and 29 down. Taking 64 off the width leaves room for the mark, which
    // starts at width − 33: at width 300 the title is 236 wide and ends at 252, and the mark
    // begins at 267. The floor of 1 covers very narrow cards.
    return {16, 29, std::max(width() - 64.0, 1.0), 19};
}

QRectF LXCCPolishStyleCard::subtitleBox() const {
    // The subtitle runs to 16 from the right edge, below the mark. Its height comes from the
    // subclass: 43 for presets, 34 for custom rows.
    return {16, 60, std::max(width() - 32.0, 1.0), m_subtitleBoxHeight};
}

LXCCShadowSpec LXCCPolishStyleCard::shadowSpec() const {
    return LXCCPolishStyleCardShadow(size());
}

// Marks both the given shadow's area and the current shadow's area for repaint.
void LXCCPolishStyleCard::updateShadow(const LXCCShadowSpec &before) {
    LXCCUpdateShadowArea(this, before);
    LXCCUpdateShadowArea(this, shadowSpec());
}

bool LXCCPolishStyleCard::event(QEvent *event) {
    // The appearance event is consumed here and never reaches the base control.
    if (event->type() == LXCCAppearanceChangeEventType()) {
        appearanceDidChange();
        return true;
    }
    return LXCCHoverControl::event(event);
}

void LXCCPolishStyleCard::appearanceDidChange() {
    updateShadow(shadowSpec());
    update();
}

void LXCCPolishStyleCard::resizeEvent(QResizeEvent *event) {
    LXCCHoverControl::resizeEvent(event);
    updateShadow(shadowSpec());
}

void LXCCPolishStyleCard::mousePressEvent(QMouseEvent *event) {
    // A press is ignored on a disabled card or with any button other than the left one.
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    // The hook runs before the press look is set; the custom row clears its siblings' hover there.
    pressWillBegin();
    // The press look stays until the release wherever the pointer goes; only a release
    // inside chooses.
    m_pressed = true;
    update();
}

void LXCCPolishStyleCard::mouseReleaseEvent(QMouseEvent *event) {
    // A release with no tracked press, such as one that began elsewhere, does nothing.
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    const bool inside = LXCCPointInBounds(rect(), event->position());
    m_pressed = false;
    // The hover is reset to where the release happened, because the press look took no account of
    // where the pointer went.
    setHovered(inside);
    pressDidEnd();
    update();
    // The action is sent last, so whatever it triggers already sees the card unpressed.
    if (inside)
        sendAction();
}

void LXCCPolishStyleCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath outline;
    outline.addRoundedRect(bounds.adjusted(outlineInset, outlineInset, -outlineInset, -outlineInset),
                           cornerRadius, cornerRadius);
    // Fill priority: pressed wins over hover, and hover wins over the plain card colour.
    LXCCColor fill = LXCCCardColor();
    if (m_pressed)
        fill = LXCCAccent().withAlpha(0.09);
    else if (hoverFillShown())
        fill = LXCCAccent().withAlpha(0.055);
    painter.fillPath(outline, fill.resolved());
    painter.strokePath(outline, QPen(LXCCBorder().resolved(), 0.5));

    const bool focused = focusShown();
    if (focused) {
        QPainterPath ring;
        // The focus ring sits 2.5 inside the edge with radius 13, within the card's outline.
        ring.addRoundedRect(bounds.adjusted(2.5, 2.5, -2.5, -2.5), 13, 13);
        painter.strokePath(ring, QPen(LXCCAccent().withAlpha(0.82).resolved(), 1.5));
    }

    painter.setFont(platform::uiFont(13.5, QFont::Medium));
    painter.setPen(LXCCPrimaryText().resolved());
    const QRectF title = titleBox();
    painter.drawText(
        title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
        QFontMetricsF(painter.font()).elidedText(orEmpty(cardTitle()), Qt::ElideRight, title.width()));

    painter.setFont(platform::uiFont(11.5));
    painter.setPen(LXCCSecondaryText().resolved());
    // The subtitle wraps within subtitleBox, and its last line is elided when it overflows.
    drawWrappedText(painter, m_subtitleText, subtitleBox());

    // A focused or hovered card shows the grey ring even when it is not selected.
    LXCCDrawPolishStyleSelectionIndicator(painter, m_selected, hovered() || focused,
                                          selectionIndicatorBox(width()));
}

// --- preset card ---

LXCCPolishStylePresetCard::LXCCPolishStylePresetCard(QWidget *parent)
    : LXCCPolishStyleCard(43, parent), m_titleText(QLatin1String("")) {}

void LXCCPolishStylePresetCard::setTitleText(const QString &text) {
    m_titleText = orEmpty(text);
    setAccessibleName(m_titleText);
    update();
}

void LXCCPolishStylePresetCard::setSubtitleText(const QString &text) {
    setSubtitleValue(text);
    // The description is read back from the stored text, so it is never null.
    setAccessibleDescription(subtitleText());
}

// --- custom card ---

LXCCPolishStyleCustomRow::LXCCPolishStyleCustomRow(QWidget *parent)
    : LXCCPolishStyleCard(34, parent), m_nameText(QLatin1String("")) {
    setAccessibleDescription(QStringLiteral("按空格或回车选择，编辑和删除按钮会在悬浮或聚焦时显示"));
    m_editButton =
        makeActionButton(LXCCDictionaryIconButton::Glyph::Pencil, QStringLiteral("编辑风格"), this);
    m_deleteButton = makeActionButton(LXCCDictionaryIconButton::Glyph::Bin, QStringLiteral("删除风格"), this);
    m_deleteButton->setDestructive(true);
    // The buttons are visible while this returns true: whenever the row is hovered or its
    // keyboard-focus flag is set.
    m_actionFade = new LXCCActionButtonsFade(this, m_editButton, m_deleteButton,
                                             [this] { return hovered() || m_keyboardFocused; });
    // Tab reaches the buttons; while one holds the focus the card still counts as focused.
    m_editButton->installEventFilter(this);
    m_deleteButton->installEventFilter(this);
    // Places the buttons for the row's current size; resizeEvent places them again later.
    layoutActionButtons();
}

void LXCCPolishStyleCustomRow::setNameText(const QString &text) {
    m_nameText = orEmpty(text);
    setAccessibleName(m_nameText);
    update();
}

void LXCCPolishStyleCustomRow::setSubtitleText(const QString &text) {
    setSubtitleValue(text);
    setToolTip(subtitleText());
}

double LXCCPolishStyleCustomRow::actionOpacity() const {
    return m_actionFade->opacity();
}

quint64 LXCCPolishStyleCustomRow::actionVisibilityGeneration() const {
    return m_actionFade->generation();
}

void LXCCPolishStyleCustomRow::layoutActionButtons() {
    // The buttons sit 12 from the bottom, with delete 16 from the right and edit 4 to its left. At
    // 300 × 110, delete is at x 258 and edit at x 228, both at y 72. Each coordinate is clamped at
    // 0.
    const double y = std::max(height() - 12 - buttonSide, 0.0);
    const double deleteX = std::max(width() - 16 - buttonSide, 0.0);
    LXCCSetFrame(m_deleteButton, {deleteX, y, buttonSide, buttonSide});
    LXCCSetFrame(m_editButton, {std::max(deleteX - 4 - buttonSide, 0.0), y, buttonSide, buttonSide});
}

void LXCCPolishStyleCustomRow::resizeEvent(QResizeEvent *event) {
    // The base refreshes the shadow; the buttons are then placed for the new size.
    LXCCPolishStyleCard::resizeEvent(event);
    layoutActionButtons();
}

void LXCCPolishStyleCustomRow::appearanceDidChange() {
    LXCCPolishStyleCard::appearanceDidChange();
    // Both buttons are repainted together with the card.
    m_editButton->update();
    m_deleteButton->update();
}

// Only direct children of the same parent that are custom rows are cleared; a row without a parent
// has no siblings.
void LXCCPolishStyleCustomRow::clearSiblingInteractionState() {
    if (!parentWidget())
        return;
    for (auto *card : parentWidget()->findChildren<LXCCPolishStyleCustomRow *>(Qt::FindDirectChildrenOnly)) {
        if (card == this)
            continue;
        // Its keyboard focus, if any, stays.
        card->setHovered(false);
        card->m_editButton->setHovered(false);
        card->m_deleteButton->setHovered(false);
        // Without animation, the siblings' buttons vanish at once instead of fading.
        card->updateActionVisibility(false);
        card->update();
    }
}

void LXCCPolishStyleCustomRow::enterEvent(QEnterEvent *event) {
    LXCCControl::enterEvent(event);
    // Siblings are cleared first, so at most one row in the parent shows hover and buttons from
    // the pointer.
    clearSiblingInteractionState();
    setHovered(true);
    updateActionVisibility(true);
    update();
}

void LXCCPolishStyleCustomRow::leaveEvent(QEvent *event) {
    LXCCControl::leaveEvent(event);
    setHovered(false);
    m_editButton->setHovered(false);
    m_deleteButton->setHovered(false);
    // The buttons fade out unless the keyboard-focus flag still holds them.
    updateActionVisibility(true);
    update();
}

void LXCCPolishStyleCustomRow::focusInEvent(QFocusEvent *event) {
    LXCCPolishStyleCard::focusInEvent(event);
    updateKeyboardFocus();
}

void LXCCPolishStyleCustomRow::focusOutEvent(QFocusEvent *event) {
    LXCCPolishStyleCard::focusOutEvent(event);
    updateKeyboardFocus();
}

bool LXCCPolishStyleCustomRow::eventFilter(QObject *watched, QEvent *event) {
    // Focus moving into or out of either button changes whether the row counts as focused.
    if ((watched == m_editButton || watched == m_deleteButton) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateKeyboardFocus();
    return LXCCPolishStyleCard::eventFilter(watched, event);
}

// Qt names the new focus widget before it tells the old one it lost the focus.
void LXCCPolishStyleCustomRow::updateKeyboardFocus() {
    const QWidget *focus = QApplication::focusWidget();
    // Because the new focus widget is already known, moving focus from the card to one of its
    // buttons finds a descendant focused in both the focus-out and the focus-in. The flag
    // therefore stays true and the buttons do not flicker.
    const bool focused = focus && (focus == this || isAncestorOf(focus));
    // An unchanged state causes no repaint and does not restart the fade.
    if (focused == m_keyboardFocused)
        return;
    m_keyboardFocused = focused;
    updateActionVisibility(true);
    update();
}

void LXCCPolishStyleCustomRow::updateActionVisibility(bool animated) {
    m_actionFade->update(animated);
}

// --- add tile ---

LXCCPolishStyleAddActionView::LXCCPolishStyleAddActionView(QWidget *parent) : LXCCActionView(parent) {
    setCursor(Qt::PointingHandCursor);
}

bool LXCCPolishStyleAddActionView::event(QEvent *event) {
    // The shadow area is refreshed before the base view handles the event.
    if (event->type() == LXCCAppearanceChangeEventType())
        LXCCUpdateShadowArea(this, shadowSpec());
    return LXCCActionView::event(event);
}
