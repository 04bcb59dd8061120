#pragma once

#include "kit/LXCCColor.h"

#include <QLineEdit>

// Where a centred field shows its text inside a frame: the frame's x and width, the content's
// height (at most the frame's) and the top floored to the middle.
QRectF LXCCCenteredTextRect(const QRectF &bounds, double contentHeight);
// Where the entry sheet's field shows its text: 5 points in from each side, centred like the
// above and then one point lower.
QRectF LXCCEntryTextRect(const QRectF &bounds, double contentHeight);

// A frameless line edit for the toolkit's drawn boxes: no background or focus ring of its
// own, its text in the vertical middle of whatever height it is given (the same band while
// displaying, editing and selecting), text colours resolved for the appearance in force.
// Gaining or losing the focus repaints its container, which draws the focus border.
class LXCCCenteredTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit LXCCCenteredTextField(QWidget *parent = nullptr);

    LXCCColor textColor() const { return m_textColor; }
    void setTextColor(const LXCCColor &color);
    // The band the text is drawn and edited in.
    QRectF textRect() const;

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeText();

    LXCCColor m_textColor;
};

// The same field with its text masked.
class LXCCCenteredSecureTextField : public LXCCCenteredTextField {
    Q_OBJECT
public:
    explicit LXCCCenteredSecureTextField(QWidget *parent = nullptr);
};

// The one-line entry of the text entry sheet, which draws its own box: inset fill, radius 4,
// a 0.5-point strong border that becomes 1.5 points of accent while it has the focus.
class LXCCAlertEntryTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit LXCCAlertEntryTextField(QWidget *parent = nullptr);

    QRectF textRect() const;
    double borderWidth() const { return m_borderWidth; }
    LXCCColor borderColor() const { return m_borderColor; }
    // Chooses the border from the focus and resolves the field's colours again.
    void updateBrandFocusAppearance();

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeText();

    double m_borderWidth = 0.5;
    LXCCColor m_borderColor;
};
