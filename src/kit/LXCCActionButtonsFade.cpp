/*
 * Fades a row's two action buttons as one. Each button gets its own opacity effect starting at 0,
 * and setOpacity writes the same value to both, so the first effect's opacity stands for the pair.
 * update asks `wanted` and stops any running fade. It then either jumps to the end or animates
 * from the current opacity.
 */
#include "kit/LXCCActionButtonsFade.h"

#include "platform/MotionPreference.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

namespace {

// The effect is parented to its button and starts fully transparent.
QGraphicsOpacityEffect *transparentEffect(QWidget *button) {
    auto *effect = new QGraphicsOpacityEffect(button);
    effect->setOpacity(0);
    button->setGraphicsEffect(effect);
    return effect;
}

} // namespace

// Parenting to the row deletes the fader along with the row.
LXCCActionButtonsFade::LXCCActionButtonsFade(QWidget *row, QWidget *first, QWidget *second,
                                             std::function<bool()> wanted)
    : QObject(row), m_row(row), m_first(first), m_second(second), m_wanted(std::move(wanted)),
      m_firstOpacity(transparentEffect(first)), m_secondOpacity(transparentEffect(second)) {}

double LXCCActionButtonsFade::opacity() const {
    return m_firstOpacity->opacity();
}

void LXCCActionButtonsFade::setOpacity(double opacity) {
    m_firstOpacity->setOpacity(opacity);
    m_secondOpacity->setOpacity(opacity);
}

void LXCCActionButtonsFade::setButtonsVisible(bool visible) {
    m_first->setVisible(visible);
    m_second->setVisible(visible);
}

void LXCCActionButtonsFade::update(bool animated) {
    const bool visible = m_wanted();
    const quint64 generation = ++m_generation;
    // The running fade is stopped so that two animations never write the opacity at once;
    // DeleteWhenStopped deletes it, and the QPointer then clears.
    if (m_fade)
        m_fade->stop();
    if (visible)
        setButtonsVisible(true);
    const QWidget *window = m_row->window();
    if (!animated || platform::desktopPrefersReducedMotion() || !window || !window->isVisible()) {
        setOpacity(visible ? 1 : 0);
        setButtonsVisible(visible);
        return;
    }
    auto *fade = new QVariantAnimation(this);
    // Starting from the current opacity continues an interrupted fade: a fade-out stopped at 0.6
    // fades back in from 0.6 to 1 over 140 ms.
    fade->setStartValue(opacity());
    fade->setEndValue(visible ? 1.0 : 0.0);
    fade->setDuration(visible ? 140 : 100);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOpacity(value.toDouble()); });
    connect(fade, &QVariantAnimation::finished, this, [this, generation, visible] {
        // A newer update owns the buttons; only the latest fade-out hides them.
        if (visible || generation != m_generation || m_wanted())
            return;
        setButtonsVisible(false);
    });
    m_fade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
