/*
 * Draws the appearance choice as a pill through LXCCDrawPill and chooses a segment on the press,
 * not on the release.
 */
#include "kit/LXCCAppearanceSegmentedControl.h"

#include "kit/LXCCPalette.h"
#include "kit/LXCCPillDrawing.h"
#include "kit/LXCCSegmentGeometry.h"
#include "platform/UiFont.h"

#include <QMouseEvent>
#include <QPainter>

LXCCAppearanceSegmentedControl::LXCCAppearanceSegmentedControl(QWidget *parent)
    : LXCCSegmentedControl(parent) {}

QFont LXCCAppearanceSegmentedControl::labelFont() const {
    // WA_SetFont is set only by an explicit setFont, so a font merely inherited from a parent is
    // not used.
    return testAttribute(Qt::WA_SetFont) ? font() : platform::uiFont(12, QFont::Medium);
}

void LXCCAppearanceSegmentedControl::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !isEnabled() || segmentCount() < 1)
        return;
    // A press outside every segment returns no index and does nothing.
    if (const std::optional<int> segment = LXCCSegmentIndexAtPoint(rect(), segmentCount(), event->position()))
        chooseSegment(*segment);
}

// Selection already happened on the press, so the release is left empty and the base class's
// release handling never runs.
void LXCCAppearanceSegmentedControl::mouseReleaseEvent(QMouseEvent *) {}

void LXCCAppearanceSegmentedControl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QStringList labels;
    for (int i = 0; i < segmentCount(); ++i)
        labels << labelForSegment(i);
    const LXCCPillStyle style{LXCCAppearanceSegmentBackgroundColor(), LXCCAccent(), LXCCAccentTitleText(),
                              LXCCAppearanceSegmentDividerColor(), 14};
    LXCCDrawPill(painter, rect(), labels, selectedSegment(), style, labelFont());
    // The keyboard focus ring is drawn last, on top of the pill.
    drawKeyboardFocus(painter, rect(), 9);
}
