/*
 * Exposes every LXCCControl to assistive technologies through a Qt accessibility factory.
 * controlFactory wraps each control in a ControlAccessible, which asks the control for its role,
 * name, value, checked state and press. It also lists the control's segments as children. Those
 * children are SegmentAccessible objects that syncSegments builds lazily and registers with
 * QAccessible; they are rebuilt whenever the control's segment count changes, and deleted with
 * their wrapper. Each segment reads its label, rectangle, selection and press back from its owner
 * by index.
 */
#include "kit/LXCCAccessible.h"

#include "kit/LXCCControl.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace {

// One segment of a segmented control, shown as a radio button of its owner.
class SegmentAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The owner is held through a QPointer, so a destroyed control turns every one of its segments
    // invalid instead of leaving a dangling pointer.
    SegmentAccessible(LXCCControl *owner, int index) : m_owner(owner), m_index(index) {}

    // Validity is checked against the owner's current count: if a control shrinks from 3 segments
    // to 2, the segment at index 2 answers empty until syncSegments replaces it.
    bool isValid() const override { return m_owner && m_index < m_owner->accessibleSegmentCount(); }
    // A segment has no QObject of its own; Qt reaches it only through the unique id it gets when
    // registered.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface *parent() const override {
        return m_owner ? QAccessible::queryAccessibleInterface(m_owner) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return (t == QAccessible::Name && isValid()) ? m_owner->accessibleSegmentLabel(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect local = m_owner->accessibleSegmentRect(m_index);
        // The owner reports segment rectangles in its own coordinates, but assistive technologies
        // expect screen coordinates, so only the top-left corner is mapped to global and the size
        // is kept.
        return QRect(m_owner->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::RadioButton; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.checkable = true;
        // The checked state mirrors the owner's selection, while the disabled state follows the
        // whole control.
        state.checked = m_owner->accessibleSegmentSelected(m_index);
        state.disabled = !m_owner->isEnabled();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override {
        // Only the action interface is offered; every other interface type gets null.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override {
        if (name == pressAction() && isValid())
            m_owner->accessibleSegmentPress(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<LXCCControl> m_owner;
    int m_index;
};

class ControlAccessible : public QAccessibleWidget {
public:
    // The role given to the base class is read once, but role() below asks the control again, so
    // later role changes still show.
    explicit ControlAccessible(LXCCControl *control)
        : QAccessibleWidget(control, control->accessibleRole()) {}
    ~ControlAccessible() override { dropSegments(); }

    LXCCControl *control() const { return static_cast<LXCCControl *>(widget()); }

    QAccessible::Role role() const override { return control()->accessibleRole(); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = control()->accessibleName();
            // An empty accessible name falls back to the control's default name, such as a
            // button's title.
            return name.isEmpty() ? control()->accessibleDefaultName() : name;
        }
        if (t == QAccessible::Value)
            return control()->accessibleValueText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // A control that returns no value stays non-checkable, and the base state is left
        // untouched.
        if (const std::optional<bool> checked = control()->accessibleChecked()) {
            state.checkable = true;
            state.checked = *checked;
        }
        return state;
    }

    // The count is read straight from the control without syncing; child() and indexOfChild() sync
    // first, so their answers match this count.
    int childCount() const override { return control()->accessibleSegmentCount(); }
    QAccessibleInterface *child(int index) const override {
        syncSegments();
        return (index >= 0 && size_t(index) < m_segments.size()) ? m_segments[size_t(index)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        syncSegments();
        for (size_t i = 0; i < m_segments.size(); ++i)
            if (m_segments[i] == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override {
        // Segment rectangles are in screen coordinates, so x and y are tested as screen points.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *segment = child(i); segment->rect().contains(x, y))
                return segment;
        return nullptr;
    }

    QStringList actionNames() const override {
        // Controls that report a checked state offer a toggle action, and all others offer a
        // press; doAction below treats both names the same.
        return control()->accessibleChecked() ? QStringList{toggleAction()} : QStringList{pressAction()};
    }
    void doAction(const QString &name) override {
        if (name == pressAction() || name == toggleAction())
            control()->accessiblePress();
    }

private:
    // The list is rebuilt only when the count differs, so with an unchanged count the existing
    // interfaces keep their unique ids. Going from 3 to 4 segments deletes all 3 and creates 4 new
    // ones.
    void syncSegments() const {
        const int count = control()->accessibleSegmentCount();
        if (size_t(count) == m_segments.size())
            return;
        dropSegments();
        for (int i = 0; i < count; ++i) {
            auto *segment = new SegmentAccessible(control(), i);
            // Registration gives the segment the unique id that dropSegments later uses to delete
            // it.
            QAccessible::registerAccessibleInterface(segment);
            m_segments.push_back(segment);
        }
    }
    void dropSegments() const {
        for (QAccessibleInterface *segment : m_segments)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(segment));
        m_segments.clear();
    }

    // The cache is mutable because const accessors such as child() fill it.
    mutable std::vector<QAccessibleInterface *> m_segments;
};

// Objects that are not LXCCControl get null, which leaves them to Qt's other factories.
QAccessibleInterface *controlFactory(const QString &, QObject *object) {
    if (auto *control = qobject_cast<LXCCControl *>(object))
        return new ControlAccessible(control);
    return nullptr;
}

} // namespace

void LXCCInstallAccessibility() {
    // A function-local static is initialised only once, so calling this repeatedly installs the
    // factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
