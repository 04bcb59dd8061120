#pragma once

#include "kit/LXCCSegmentedControl.h"

// The two-segment Free/member switch of the sidebar. Whatever labels the segments carry
// (they stay as set, for assistive technologies), segment 0 shows "Free" and segment 1
// "会员", each followed by a smaller grey qualifier.
class LXCCSidebarModeSegmentedControl : public LXCCSegmentedControl {
    Q_OBJECT
public:
    explicit LXCCSidebarModeSegmentedControl(QWidget *parent = nullptr);

    // The main word and qualifier shown for a segment.
    static QString mainWord(int segment, const QString &label);
    static QString qualifier(int segment);

protected:
    void paintEvent(QPaintEvent *event) override;
};
