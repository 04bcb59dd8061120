#pragma once

#include "kit/LXCCColor.h"

#include <QFont>
#include <QLabel>

// A one-line, non-editable label in a named colour resolved when it paints; text that does
// not fit is cut with an ellipsis at the end. Callers may change alignment and word wrap.
class LXCCTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit LXCCTextLabel(const QString &text, QWidget *parent = nullptr);

    LXCCColor textColor() const { return m_textColor; }
    void setTextColor(const LXCCColor &color);
    // Where a one-line text that does not fit is cut; at the end unless set.
    Qt::TextElideMode elideMode() const { return m_elideMode; }
    void setElideMode(Qt::TextElideMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LXCCColor m_textColor;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
};

// The label factory of every page: the text (a null text shows empty), the frame, the UI font
// of that size and weight and the colour; the caller adds it to a view.
LXCCTextLabel *LXCCLabel(const QString &text, const QRectF &frame, double fontSize, QFont::Weight fontWeight,
                         const LXCCColor &textColor);
// The same label made as a child of `parent`, for pages that place their labels directly.
LXCCTextLabel *LXCCAddLabel(QWidget *parent, const QString &text, const QRectF &frame, double fontSize,
                            QFont::Weight fontWeight, const LXCCColor &textColor);
