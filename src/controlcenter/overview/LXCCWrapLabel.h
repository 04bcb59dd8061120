#pragma once

#include "kit/LXCCLabel.h"

// A label whose text wraps at word boundaries (and between CJK characters). With a maximum
// line count, text beyond it is cut with an ellipsis at the end of the last line shown.
class LXCCWrappingLabel : public LXCCTextLabel {
    Q_OBJECT
public:
    explicit LXCCWrappingLabel(const QString &text, QWidget *parent = nullptr);

    // 0 for no limit.
    int maximumNumberOfLines() const { return m_maximumLines; }
    void setMaximumNumberOfLines(int lines);

    // The lines as drawn for the label's current width.
    QStringList displayedLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_maximumLines = 0;
};

// A new multi-line label: the text (a null text shows empty), the UI font of that size and
// weight, the colour and the frame; the caller chooses the line limit and adds it to a view.
LXCCWrappingLabel *LXCCWrapLabel(const QString &text, double fontSize, QFont::Weight fontWeight,
                                 const LXCCColor &textColor, const QRectF &frame);
