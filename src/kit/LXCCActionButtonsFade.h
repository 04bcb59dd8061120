#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QWidget;

// The pair of buttons a list row shows only while it is hovered or focused: both share one
// opacity and fade together, 0.14 s in and 0.10 s out. Motion the desktop asks to reduce, or
// a row outside a shown window, jumps straight to the end. Each update starts a new
// generation, and only the newest fade-out hides the buttons, and only if the row still
// does not want them.
class LXCCActionButtonsFade : public QObject {
    Q_OBJECT
public:
    // `wanted` tells whether the row wants its buttons now; the buttons start hidden and clear.
    LXCCActionButtonsFade(QWidget *row, QWidget *first, QWidget *second, std::function<bool()> wanted);

    double opacity() const;
    quint64 generation() const { return m_generation; }

    // Shows or hides the buttons for `wanted`, fading them when `animated` allows it.
    void update(bool animated);

private:
    void setOpacity(double opacity);
    void setButtonsVisible(bool visible);

    QWidget *m_row;
    QWidget *m_first;
    QWidget *m_second;
    std::function<bool()> m_wanted;
    QGraphicsOpacityEffect *m_firstOpacity;
    QGraphicsOpacityEffect *m_secondOpacity;
    quint64 m_generation = 0;
    QPointer<QVariantAnimation> m_fade;
};
