/*
 * Pill selector whose whole state is the label list and the selected index. Mouse presses, arrow
 * keys and accessibility presses all go through setSelectedSegment and then sendAction. Painting
 * hands both values to LXCCDrawPill. Hit-testing, clamping and arrow stepping come from the shared
 * segment helpers.
 */
#include "kit/LXCCHistoryFilterSegmentedControl.h"

#include "kit/LXCCPalette.h"
#include "kit/LXCCPillDrawing.h"
#include "kit/LXCCSegmentGeometry.h"
#include "platform/UiFont.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

LXCCHistoryFilterSegmentedControl::LXCCHistoryFilterSegmentedControl(QWidget *parent) : LXCCControl(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(QAccessible::Grouping);
}

void LXCCHistoryFilterSegmentedControl::setSegmentLabels(const QStringList &labels) {
    m_labels = labels;
    // Re-applies the current index, so it is clamped to the new label count and the change is
    // announced.
    setSelectedSegment(m_selected);
}

void LXCCHistoryFilterSegmentedControl::setSelectedSegment(int segment) {
    m_selected = LXCCClampSegment(segment, int(m_labels.size()));
    QAccessibleValueChangeEvent changed(this, accessibleValueText());
    QAccessible::updateAccessibility(&changed);
    update();
}

QString LXCCHistoryFilterSegmentedControl::accessibleValueText() const {
    // QStringList::value returns an empty string for an index outside the list, so an empty
    // control announces nothing.
    return m_labels.value(m_selected);
}

QFont LXCCHistoryFilterSegmentedControl::labelFont() const {
    return testAttribute(Qt::WA_SetFont) ? font() : platform::uiFont(11.5, QFont::Medium);
}

QRect LXCCHistoryFilterSegmentedControl::accessibleSegmentRect(int segment) const {
    return LXCCSegmentRect(rect(), int(m_labels.size()), segment).toAlignedRect();
}

void LXCCHistoryFilterSegmentedControl::selectSegmentFromAccessibility(int segment) {
    // Rejects out-of-range or disabled requests outright rather than clamping them as
    // setSelectedSegment would.
    if (!isEnabled() || segment < 0 || segment >= m_labels.size())
        return;
    // Moves the focus here, so later arrow keys act on this control.
    setFocus(Qt::OtherFocusReason);
    setSelectedSegment(segment);
    sendAction();
}

void LXCCHistoryFilterSegmentedControl::keyPressEvent(QKeyEvent *event) {
    // A disabled or empty control passes keys straight to QWidget, skipping LXCCControl's key
    // handling.
    if (!isEnabled() || m_labels.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (const std::optional<int> next =
            LXCCSegmentAfterArrowKey(m_selected, int(m_labels.size()), event->key())) {
        setSelectedSegment(*next);
        sendAction();
        return;
    }
    // Keys that are not arrows fall through to LXCCControl's handling.
    LXCCControl::keyPressEvent(event);
}

void LXCCHistoryFilterSegmentedControl::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !isEnabled() || m_labels.isEmpty())
        return;
    setFocus(Qt::MouseFocusReason);
    // When the helper returns no index, the press has still taken the focus but neither selects a
    // segment nor sends the action.
    if (const std::optional<int> segment =
            LXCCSegmentIndexAtPoint(rect(), int(m_labels.size()), event->position())) {
        setSelectedSegment(*segment);
        sendAction();
    }
}

void LXCCHistoryFilterSegmentedControl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const LXCCPillStyle style{LXCCHistoryFilterBackgroundColor(), LXCCHistoryAccent(), LXCCAccentTitleText(),
                              LXCCHistoryFilterDividerColor(), 13};
    LXCCDrawPill(painter, rect(), m_labels, m_selected, style, labelFont());
    // Drawn after the pill, so the focus ring is never covered by it.
    drawKeyboardFocus(painter, rect(), 9);
}
