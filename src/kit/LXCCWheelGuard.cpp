#include "kit/LXCCWheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Whether the widget changes its value when the wheel turns over it.
bool takesWheelForValue(const QObject *object) {
    if (qobject_cast<const QComboBox *>(object) || qobject_cast<const QAbstractSpinBox *>(object))
        return true;
    return qobject_cast<const QAbstractSlider *>(object) && !qobject_cast<const QScrollBar *>(object);
}

// The wheel goes to the nearest scroll area the control lies in, as a copy aimed at its
// viewport; outside any scroll area it is dropped.
void scrollUnder(QWidget *control, const QWheelEvent *event) {
    for (QWidget *parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(parent);
        if (!area)
            continue;
        QWidget *target = area->viewport();
        QWheelEvent copy(target->mapFromGlobal(event->globalPosition()), event->globalPosition(),
                         event->pixelDelta(), event->angleDelta(), event->buttons(), event->modifiers(),
                         event->phase(), event->inverted(), event->source());
        QCoreApplication::sendEvent(target, &copy);
        return;
    }
}

} // namespace

LXCCWheelGuard::LXCCWheelGuard(QObject *parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

LXCCWheelGuard::~LXCCWheelGuard() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool LXCCWheelGuard::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Wheel && type != QEvent::Polish) || !takesWheelForValue(watched))
        return false;
    auto *control = static_cast<QWidget *>(watched);
    if (type == QEvent::Polish) {
        // Qt gives the focus to a control with wheel focus before the wheel reaches it, which
        // would make every wheel over it count as focused.
        if (control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (control->hasFocus())
        return false;
    scrollUnder(control, static_cast<QWheelEvent *>(event));
    event->accept();
    return true;
}
