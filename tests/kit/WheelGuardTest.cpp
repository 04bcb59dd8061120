/*
 * Checks that LXCCWheelGuard, alive for the whole test, keeps a wheel turned over an unfocused
 * control from changing it and lets the page scroll instead. Each case builds one control inside a
 * tall flipped document in a vertical-only scroll view and turns the wheel at the control's
 * centre. When the case names a focus target, it then resets the scroll, focuses that target and
 * turns the wheel again. A Control carries the widget, a reader that renders its value as text,
 * and the widget that holds focus.
 */
#include "KitTestSupport.h"

#include "kit/LXCCAppearanceSegmentedControl.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCHistoryFilterSegmentedControl.h"
#include "kit/LXCCIntegerStepperView.h"
#include "kit/LXCCModelSelectView.h"
#include "kit/LXCCPopupButton.h"
#include "kit/LXCCScrollView.h"
#include "kit/LXCCSelectView.h"
#include "kit/LXCCSidebarModeSegmentedControl.h"
#include "kit/LXCCTextFields.h"
#include "kit/LXCCWheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Bundles what a case hands back so that the loop can treat every control alike.
struct Control {
    QWidget *widget;
    std::function<QString()> value;
    QWidget *focusTarget; // what holds the focus while the user works the control
};

// Every control that could take the wheel, in a page that scrolls: without the focus, the
// wheel scrolls the page and leaves the value alone; a drop-down, spin box or slider the user
// focused turns with the wheel and the page stays. The drawn controls never turn.
TEST(WheelGuard, TheWheelOverAControlWithoutFocusScrollsThePage) {
    // The guard is only constructed, never called, so it has to act on its own while it exists.
    const LXCCWheelGuard guard;
    const QStringList three{QStringLiteral("风格1"), QStringLiteral("风格2"), QStringLiteral("风格3")};
    // Generic so that the same formatter serves the integer values of steppers, segments, spin
    // boxes and sliders.
    const auto number = [](auto value) { return QString::number(value); };
    const struct {
        const char *name;
        std::function<Control(QWidget *)> make;
        bool turnsWhenFocused;
    } cases[] = {
        {"select",
         [&](QWidget *parent) {
             auto *select = new LXCCSelectView(parent);
             select->setOptions(three);
             // The select's popup button, not the view, is the focus target.
             return Control{select, [select] { return select->text(); }, select->popupButton()};
         },
         true},
        {"model select",
         [&](QWidget *parent) {
             auto *select = new LXCCModelSelectView(parent);
             select->setBuiltInModels(three);
             select->setText(three[0]);
             // With no focus target, only the unfocused half of the test runs for the model
             // select.
             return Control{select, [select] { return select->text(); }, nullptr};
         },
         false},
        {"stepper",
         [&](QWidget *parent) {
             auto *stepper = new LXCCIntegerStepperView(parent);
             stepper->setValue(5);
             // The stepper's text field gets the focus, yet this case expects no turn even then,
             // and expects the page to scroll.
             return Control{stepper, [=] { return number(stepper->value()); }, stepper->textField()};
         },
         false},
        {"appearance segments",
         [&](QWidget *parent) {
             auto *control = new LXCCAppearanceSegmentedControl(parent);
             control->setSegmentCount(3);
             control->setSelectedSegment(0);
             // Segmented controls are their own focus target and, like the stepper, must keep
             // their value when focused too.
             return Control{control, [=] { return number(control->selectedSegment()); }, control};
         },
         false},
        {"pill segments",
         [&](QWidget *parent) {
             auto *control = new LXCCHistoryFilterSegmentedControl(parent);
             control->setSegmentLabels(three);
             control->setSelectedSegment(0);
             return Control{control, [=] { return number(control->selectedSegment()); }, control};
         },
         false},
        {"sidebar mode switch",
         [&](QWidget *parent) {
             auto *control = new LXCCSidebarModeSegmentedControl(parent);
             control->setSegmentCount(2);
             control->setSelectedSegment(0);
             return Control{control, [=] { return number(control->selectedSegment()); }, control};
         },
         false},
        {"combo box",
         [&](QWidget *parent) {
             auto *combo = new QComboBox(parent);
             combo->addItems(three);
             return Control{combo, [combo] { return combo->currentText(); }, combo};
         },
         true},
        {"editable combo box",
         [&](QWidget *parent) {
             auto *combo = new QComboBox(parent);
             // The editable variant is expected to turn with the wheel once focused, like the
             // plain combo box.
             combo->setEditable(true);
             combo->addItems(three);
             return Control{combo, [combo] { return combo->currentText(); }, combo};
         },
         true},
        {"spin box",
         [&](QWidget *parent) {
             auto *spin = new QSpinBox(parent);
             spin->setValue(5);
             return Control{spin, [=] { return number(spin->value()); }, spin};
         },
         true},
        {"slider",
         [&](QWidget *parent) {
             auto *slider = new QSlider(Qt::Horizontal, parent);
             // A 0 to 10 range with the value at 5 leaves room to move either way, so a wheel turn
             // in either direction changes it.
             slider->setRange(0, 10);
             slider->setValue(5);
             return Control{slider, [=] { return number(slider->value()); }, slider};
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(400, 300);
        auto *scroll = new LXCCVerticalOnlyScrollView(&window);
        scroll->setGeometry(window.rect());
        auto *document = new LXCCFlippedView;
        // The document is 2000 high inside a 300-high view, so the page has room to scroll.
        document->resize(400, 2000);
        scroll->setDocumentView(document);
        const Control control = c.make(document);
        // At 40, 60 the control lies in the visible top of the document, so its centre maps to a
        // point inside the window.
        control.widget->setGeometry(40, 60, 200, 31);
        window.show();
        QApplication::setActiveWindow(&window);
        // Values are captured as text before any wheel turn so that every case compares the same
        // way.
        const QString before = control.value();
        // The wheel is turned at this window point, so the event reaches whatever widget lies
        // there.
        const QPoint centre = control.widget->mapTo(&window, control.widget->rect().center());

        kittest::turnWheel(&window, centre);
        EXPECT_EQ(control.value(), before) << "turned without the focus";
        EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << "the page did not scroll";

        // Without a focus target the focused half cannot run.
        if (!control.focusTarget)
            continue;
        // The scroll is reset to 0 so that the checks below tell whether this second turn
        // scrolled.
        scroll->verticalScrollBar()->setValue(0);
        control.focusTarget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control.focusTarget->hasFocus());
        kittest::turnWheel(&window, centre);
        // Focused controls that turn must also keep the page at 0. The others must keep their
        // value and let the page scroll again.
        if (c.turnsWhenFocused) {
            EXPECT_NE(control.value(), before) << "a focused control keeps the wheel";
            EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
        } else {
            EXPECT_EQ(control.value(), before);
            EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
        }
    }
}

} // namespace
