#pragma once

#include <QComboBox>

// A borderless pop-up list that draws only its current title (from x 10, vertically centred)
// and a small down chevron at the right edge, in the toolkit's colours; the box around it is
// its owner's. The list itself is Qt's.
class LXCCPopupButton : public QComboBox {
    Q_OBJECT
public:
    explicit LXCCPopupButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// The chevron of pop-up controls, centred on the right 32 points of `bounds`.
void LXCCDrawPopupIndicator(QPainter &painter, const QRectF &bounds, bool enabled);
