#pragma once

#include "kit/LXCCControl.h"

#include <QStringList>

// The accessible pill control (the history filter, the overview's period): its own
// selection model, keyboard handling (arrows wrap and send the action; Return, Space and
// keypad Enter send it unchanged) and one radio-button element per segment for assistive
// technologies. The page sets the control's own role and name.
class LXCCHistoryFilterSegmentedControl : public LXCCControl {
    Q_OBJECT
public:
    explicit LXCCHistoryFilterSegmentedControl(QWidget *parent = nullptr);

    QStringList segmentLabels() const { return m_labels; }
    void setSegmentLabels(const QStringList &labels);
    int selectedSegment() const { return m_selected; }
    // Keeps the value within the labels, announces the selected label and repaints; sends
    // no action.
    void setSelectedSegment(int segment);

    // The font given with setFont, else the UI font at 11.5 points, medium.
    QFont labelFont() const;

    void selectSegmentFromAccessibility(int segment);

    QString accessibleValueText() const override;
    int accessibleSegmentCount() const override { return int(m_labels.size()); }
    QString accessibleSegmentLabel(int segment) const override { return m_labels.value(segment); }
    QRect accessibleSegmentRect(int segment) const override;
    bool accessibleSegmentSelected(int segment) const override { return segment == m_selected; }
    void accessibleSegmentPress(int segment) override { selectSegmentFromAccessibility(segment); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_labels;
    int m_selected = 0;
};
