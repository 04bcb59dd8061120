#pragma once

#include <QAbstractButton>

// A click target that draws nothing: its owner draws what it stands for (the reveal eye,
// the arrow of a combo box). It takes the focus from Tab and clicks with Return, Space and
// keypad Enter; its owner shows that focus.
class LXCCTransparentButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LXCCTransparentButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
