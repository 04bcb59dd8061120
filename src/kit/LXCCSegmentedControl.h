#pragma once

#include "kit/LXCCControl.h"

#include <QStringList>
#include <QVector>

// A segmented control of equal-width segments with a label and an enabled state each and
// at most one selected segment (-1: none). The mouse selects and sends the action on a
// release inside an enabled segment; the arrow keys move the selection (wrapping, skipping
// nothing: a disabled target segment stops the move) and send the action; Return, Space and
// keypad Enter send it for the current selection. Subclasses draw it.
class LXCCSegmentedControl : public LXCCControl {
    Q_OBJECT
public:
    explicit LXCCSegmentedControl(QWidget *parent = nullptr);

    int segmentCount() const { return int(m_labels.size()); }
    void setSegmentCount(int count);
    QString labelForSegment(int segment) const;
    void setLabel(const QString &label, int segment);
    bool isEnabledForSegment(int segment) const;
    void setEnabled(bool enabled, int segment);
    int selectedSegment() const { return m_selected; }
    virtual void setSelectedSegment(int segment);

    QString accessibleValueText() const override { return labelForSegment(m_selected); }
    int accessibleSegmentCount() const override { return segmentCount(); }
    QString accessibleSegmentLabel(int segment) const override { return labelForSegment(segment); }
    QRect accessibleSegmentRect(int segment) const override;
    bool accessibleSegmentSelected(int segment) const override { return segment == m_selected; }
    void accessibleSegmentPress(int segment) override;

    using QWidget::setEnabled;

protected:
    // Selects an enabled segment for the user and sends the action.
    void chooseSegment(int segment);
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QStringList m_labels;
    QVector<bool> m_enabled;
    int m_selected = -1;
};
