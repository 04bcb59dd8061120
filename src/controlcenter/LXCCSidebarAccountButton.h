#pragma once

#include <QAbstractButton>

// The sidebar's account button: a person in a circle, drawn in the secondary text colour, with
// a hover fill. Return, Space and keypad Enter click it.
class LXCCSidebarAccountButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LXCCSidebarAccountButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
