#pragma once

#include "kit/LXCCSegmentedControl.h"

// The pill-shaped choice of system, light or dark appearance. It selects on the press, and
// sends its action also when the pressed segment was already selected.
class LXCCAppearanceSegmentedControl : public LXCCSegmentedControl {
    Q_OBJECT
public:
    explicit LXCCAppearanceSegmentedControl(QWidget *parent = nullptr);

    // The font given with setFont, else the UI font at 12 points, medium.
    QFont labelFont() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
