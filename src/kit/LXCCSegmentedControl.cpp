/*
 * Keeps per-segment labels and enabled flags in two lists that setSegmentCount sizes together,
 * plus the selected index. Mouse releases, arrow keys and accessibility presses all go through
 * chooseSegment. It selects and sends the action only for an enabled segment of an enabled
 * control. setLabel and setEnabled ignore an index out of range but still repaint, while
 * setSelectedSegment turns such an index into -1.
 */
#include "kit/LXCCSegmentedControl.h"

#include "kit/LXCCSegmentGeometry.h"

#include <QKeyEvent>
#include <QMouseEvent>

LXCCSegmentedControl::LXCCSegmentedControl(QWidget *parent) : LXCCControl(parent) {
    setAccessibleRole(QAccessible::Grouping);
}

void LXCCSegmentedControl::setSegmentCount(int count) {
    count = qMax(0, count);
    // Shrinking drops labels from the end and growing appends empty ones; new segments start
    // enabled.
    while (m_labels.size() > count)
        m_labels.removeLast();
    while (m_labels.size() < count)
        m_labels.append(QString());
    m_enabled.resize(count, true);
    // A selection past the new end is cleared: with segment 3 selected, setting the count to 2
    // gives -1.
    if (m_selected >= count)
        m_selected = -1;
    update();
}

QString LXCCSegmentedControl::labelForSegment(int segment) const {
    return (segment >= 0 && segment < segmentCount()) ? m_labels.at(segment) : QString();
}

void LXCCSegmentedControl::setLabel(const QString &label, int segment) {
    if (segment >= 0 && segment < segmentCount())
        m_labels[segment] = label;
    update();
}

bool LXCCSegmentedControl::isEnabledForSegment(int segment) const {
    return segment >= 0 && segment < segmentCount() && m_enabled.at(segment);
}

void LXCCSegmentedControl::setEnabled(bool enabled, int segment) {
    if (segment >= 0 && segment < segmentCount())
        m_enabled[segment] = enabled;
    update();
}

void LXCCSegmentedControl::setSelectedSegment(int segment) {
    m_selected = (segment >= 0 && segment < segmentCount()) ? segment : -1;
    update();
}

QRect LXCCSegmentedControl::accessibleSegmentRect(int segment) const {
    return LXCCSegmentRect(rect(), segmentCount(), segment).toAlignedRect();
}

void LXCCSegmentedControl::accessibleSegmentPress(int segment) {
    chooseSegment(segment);
}

void LXCCSegmentedControl::chooseSegment(int segment) {
    if (!isEnabled() || !isEnabledForSegment(segment))
        return;
    setSelectedSegment(segment);
    // The action is sent even when the segment was already selected.
    sendAction();
}

void LXCCSegmentedControl::keyPressEvent(QKeyEvent *event) {
    if (isEnabled() && segmentCount() > 0) {
        if (const std::optional<int> next =
                LXCCSegmentAfterArrowKey(qMax(0, m_selected), segmentCount(), event->key())) {
            chooseSegment(*next);
            // An arrow key is consumed even when its target is disabled and nothing changes.
            return;
        }
    }
    LXCCControl::keyPressEvent(event);
}

// A press does nothing. The segment under the release point is chosen, so pressing in one segment
// and releasing in another chooses the second.
void LXCCSegmentedControl::mousePressEvent(QMouseEvent *) {}

void LXCCSegmentedControl::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || segmentCount() < 1)
        return;
    if (const std::optional<int> segment = LXCCSegmentIndexAtPoint(rect(), segmentCount(), event->position()))
        chooseSegment(*segment);
}

void LXCCSegmentedControl::changeEvent(QEvent *event) {
    LXCCControl::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}
