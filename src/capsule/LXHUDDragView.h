#pragma once

#include <QPoint>
#include <QWidget>

// What the drag area reports to its window when a drag ends.
class LXHUDDragPositionPersisting {
public:
    virtual ~LXHUDDragPositionPersisting() = default;
    virtual void finishUserDrag() = 0;
};

// A transparent area that moves the capsule's window with the mouse once the pointer has
// travelled 4 points from where the primary button went down.
class LXHUDDragView : public QWidget {
    Q_OBJECT
public:
    explicit LXHUDDragView(QWidget *parent = nullptr);

    bool draggingWindow() const { return draggingWindow_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF dragStartMouseLocation_;
    QPoint dragStartWindowOrigin_;
    bool pressed_ = false;
    bool draggingWindow_ = false;
};
