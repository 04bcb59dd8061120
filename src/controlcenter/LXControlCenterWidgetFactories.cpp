/*
 * Factory helpers that pages use to make the standard widgets: rounded views, separators, buttons,
 * page shells, cards, inputs and selects. Each helper creates the widget without a parent at the
 * given frame, and the caller must give it a parent to place it. addFieldTo does this for a
 * caption and its control together.
 */
#include "controlcenter/LXControlCenterWindowController.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCModelSelectView.h"
#include "kit/LXCCPageParts.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCSelectView.h"
#include "kit/LXCCSeparatorView.h"

// The stroke width is 0.5 only when a border colour is given; a null colour means no stroke at
// all.
LXCCRoundedView *LXControlCenterWindowController::roundedViewWithFrame(const QRectF &frame,
                                                                       const LXCCColor &fill, double radius,
                                                                       const LXCCColor &border) const {
    auto *view = new LXCCRoundedView;
    LXCCSetFrame(view, frame);
    view->setFillColor(fill);
    view->setRadius(radius);
    view->setStrokeColor(border);
    view->setStrokeWidth(!border.isNull() ? 0.5 : 0);
    return view;
}

QWidget *LXControlCenterWindowController::lineWithFrame(const QRectF &frame) const {
    auto *line = new LXCCSeparatorView;
    LXCCSetFrame(line, frame);
    return line;
}

LXCCActionView *LXControlCenterWindowController::buttonWithTitle(const QString &title, const QRectF &frame,
                                                                 bool primary,
                                                                 std::function<void()> action) const {
    // The action is connected with the button itself as the context, so the connection ends when
    // the button is destroyed.
    LXCCActionView *button = LXCCMakeButton(nullptr, title, frame, primary);
    // An empty function leaves the button without any connection.
    if (action)
        QObject::connect(button, &LXCCActionView::triggered, button, std::move(action));
    return button;
}

LXCCActionView *
LXControlCenterWindowController::connectionButtonWithFrame(const QRectF &frame,
                                                           std::function<void()> action) const {
    // A secondary button with a fixed title, marked with the link accessory.
    LXCCActionView *button = buttonWithTitle(QStringLiteral("测试连接"), frame, false, std::move(action));
    button->setAccessoryKind(LXCCActionAccessoryLink);
    return button;
}

// Builds a transparent shell of the base page size with the title at 30,30; with footer set, a
// 0.5-high separator is drawn at y 557.5 across the full width.
LXCCFlippedView *LXControlCenterWindowController::basePageTitle(const QString &title, const QString &subtitle,
                                                                bool footer) const {
    // Pages show their title alone; one that wants a description adds its own label.
    (void)subtitle;
    auto *page = new LXCCFlippedView;
    LXCCSetFrame(page, QRectF(0, 0, LXCCBasePageWidth, LXCCBasePageHeight));
    LXCCLayer(page, LXCCColor::fixed(Qt::transparent), 0, LXCCColor(), 0);
    LXCCTextLabel *titleLabel =
        LXCCLabel(title, QRectF(30, 30, 560, 29), 24, QFont::DemiBold, LXCCPrimaryText());
    titleLabel->setParent(page);
    if (footer)
        lineWithFrame(QRectF(0, 557.5, LXCCBasePageWidth, 0.5))->setParent(page);
    return page;
}

LXCCRoundedView *LXControlCenterWindowController::card(const QRectF &frame) const {
    return LXCCMakeCard(nullptr, frame);
}

LXCCInputView *LXControlCenterWindowController::input(const QString &text, const QString &placeholder,
                                                      bool secure, const QRectF &frame) const {
    return LXCCMakeInput(nullptr, text, placeholder, frame, secure);
}

LXCCSelectView *LXControlCenterWindowController::select(const QString &text, const QRectF &frame) const {
    auto *view = new LXCCSelectView;
    LXCCSetFrame(view, frame);
    // A null text is turned into an empty string, so the view never receives a null string.
    view->setText(text.isNull() ? QStringLiteral("") : text);
    return view;
}

LXCCModelSelectView *LXControlCenterWindowController::modelSelect(const QString &text,
                                                                  const QRectF &frame) const {
    auto *view = new LXCCModelSelectView;
    LXCCSetFrame(view, frame);
    view->setText(text.isNull() ? QStringLiteral("") : text);
    return view;
}

// The caption is placed at x,y with a width of 160, but the control is only reparented and shown,
// not moved, so its frame must already be set in the container's coordinates; a null control gives
// a caption alone.
LXCCTextLabel *LXControlCenterWindowController::addFieldTo(QWidget *container, const QString &label,
                                                           QWidget *control, double x, double y) const {
    LXCCTextLabel *caption = LXCCLabel(label, QRectF(x, y, 160, 16), 12, QFont::Medium, LXCCSecondaryText());
    caption->setParent(container);
    caption->show();
    if (control) {
        control->setParent(container);
        control->show();
    }
    return caption;
}
