#pragma once

#include "kit/LXCCShadow.h"

#include <QImage>
#include <QWidget>

// The window's backdrop: the desktop colour with two soft glows, a teal one at the top edge
// near the left and a blue one just beyond the bottom-right corner. It paints the shadows
// of its children that cast one (the card, its plate and the app icon).
class LXMAFlippedView : public QWidget {
    Q_OBJECT
public:
    explicit LXMAFlippedView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The card that holds the window's controls: a rounded panel with a hairline border and a
// wide, soft shadow. It paints the halos and shadows of the controls on it.
class LXMACardView : public QWidget, public LXCCShadowCaster {
    Q_OBJECT
public:
    explicit LXMACardView(QWidget *parent = nullptr);
    LXCCShadowSpec shadowSpec() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The plate under the card: the card's shape with a tight shadow that shows where the card's
// wide one fades.
class LXMACardShadowView : public QWidget, public LXCCShadowCaster {
    Q_OBJECT
public:
    explicit LXMACardShadowView(QWidget *parent = nullptr);
    LXCCShadowSpec shadowSpec() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The application icon, clipped to a rounded square with the image's outer 6 points cut
// off, under a teal glow.
class LXMAAppIconView : public QWidget, public LXCCShadowCaster {
    Q_OBJECT
public:
    explicit LXMAAppIconView(QWidget *parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage &image);
    LXCCShadowSpec shadowSpec() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
};

// The rounded rectangle of a view's bounds that the kit's shapes and shadows share.
QPainterPath LXMARoundedBounds(const QRectF &bounds, double radius);
