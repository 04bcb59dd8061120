#pragma once

#include <QWidget>

// The container of pages, panels and most controls. A click on its own empty space takes
// the keyboard focus out of the window (ending any text editing); on a change of appearance
// it resolves the stored layer colours of its whole subtree again. It paints the shadows of
// its children that cast one.
class LXCCFlippedView : public QWidget {
    Q_OBJECT
public:
    explicit LXCCFlippedView(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    virtual void appearanceDidChange();
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// Ends text editing in the widget's window: no widget keeps the focus.
void LXCCClearWindowFocus(QWidget *widget);
