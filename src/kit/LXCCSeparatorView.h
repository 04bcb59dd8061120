#pragma once

#include <QWidget>

// A hairline filled with the separator colour.
class LXCCSeparatorView : public QWidget {
    Q_OBJECT
public:
    explicit LXCCSeparatorView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A translucent backdrop that never takes a click: clicks reach whatever lies behind it.
class LXCCContentBackdropView : public QWidget {
    Q_OBJECT
public:
    explicit LXCCContentBackdropView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
