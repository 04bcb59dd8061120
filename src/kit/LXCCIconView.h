#pragma once

#include "kit/LXCCColor.h"

#include <QWidget>

// The small line icons of the Control Center, drawn on a grid of about 17 points.
enum LXCCIconKind {
    LXCCIconHouse = 0,
    LXCCIconChip = 1,
    LXCCIconClock = 2,
    LXCCIconGear = 3,
    LXCCIconBook = 4,
    LXCCIconKeyboard = 5,
    LXCCIconAccessibility = 7,
    LXCCIconBarChart = 8,
    LXCCIconMagnifier = 9,
    LXCCIconInfo = 10,
    LXCCIconMicrophone = 11,
    LXCCIconSparkle = 12,
    LXCCIconArrowOutOfBox = 13,
    // Drawn to the size of their view rather than the 17-point grid.
    LXCCIconHeart = 14,
    LXCCIconHeartFill = 15,
    LXCCIconExclamationCircle = 16,
    LXCCIconClearCircle = 17,
    LXCCIconBell = 18,
};

// Draws one icon in one colour (the secondary text colour when none is set). The setters
// only store; whoever changes a visible icon repaints it. Unknown kinds draw nothing.
class LXCCIconView : public QWidget {
    Q_OBJECT
public:
    explicit LXCCIconView(QWidget *parent = nullptr);

    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    LXCCColor iconColor() const { return m_iconColor; }
    void setIconColor(const LXCCColor &color) { m_iconColor = color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_kind = LXCCIconHouse;
    LXCCColor m_iconColor;
};

// Draws the icon of `kind` into a view of `size` in the given colour.
void LXCCDrawIcon(QPainter &painter, int kind, const QSizeF &size, const QColor &color);
