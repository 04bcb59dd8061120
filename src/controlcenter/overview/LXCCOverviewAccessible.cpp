/*
 * Registers, once per process, an accessibility factory for two overview views. The rhythm view is
 * exposed as a chart whose value text comes from its own accessibilityValue(). The waveform is
 * flagged invisible, so screen readers skip it.
 */
#include "controlcenter/overview/LXCCOverviewAccessible.h"

#include "controlcenter/overview/LXCCOverviewHeroViews.h"
#include "controlcenter/overview/LXCCOverviewRhythmView.h"

#include <QAccessibleWidget>

namespace {

class RhythmAccessible : public QAccessibleWidget {
public:
    explicit RhythmAccessible(LXCCOverviewRhythmView *view) : QAccessibleWidget(view, QAccessible::Chart) {}

    // Only the Value text is replaced; name, description and the rest keep QAccessibleWidget's
    // answers.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return static_cast<const LXCCOverviewRhythmView *>(widget())->accessibilityValue();
        return QAccessibleWidget::text(t);
    }
};

// Decoration: present in the tree as an invisible element, so screen readers pass it by.
class DecorationAccessible : public QAccessibleWidget {
public:
    explicit DecorationAccessible(QWidget *view) : QAccessibleWidget(view, QAccessible::NoRole) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

// Any other object gets nullptr, which lets Qt fall back to its other factories or its default
// interface.
QAccessibleInterface *overviewAccessibleFactory(const QString &, QObject *object) {
    if (auto *rhythm = qobject_cast<LXCCOverviewRhythmView *>(object))
        return new RhythmAccessible(rhythm);
    if (auto *waveform = qobject_cast<LXCCOverviewWaveformView *>(object))
        return new DecorationAccessible(waveform);
    return nullptr;
}

} // namespace

void LXCCInstallOverviewAccessibility() {
    // The function-local static runs its initializer only once, so repeated calls never register
    // the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(overviewAccessibleFactory);
        return true;
    }();
    (void)installed;
}
