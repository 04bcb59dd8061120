/*
 * Builds, lays out and paints the toolkit's alert dialog. Buttons are added first, and each is
 * tied to a response that counts up from LXCCAlertFirstButtonReturn. beginSheetModalForWindow then
 * lays everything out once, connects finished to the handler and to deletion, and shows the alert.
 * The labels are made only in layoutContents, so texts set after the alert is shown never appear.
 * reject leaves an alert whose buttons are all disabled open.
 */
#include "kit/LXCCConfirmationAlert.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCHoverButton.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCWindow.h"
#include "kit/LXCCWindowPlacement.h"
#include "platform/UiFont.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr double alertWidth = 380;
constexpr double textLeft = 72;
// 380 − 72 − 24 = 284 points for the message and informative text.
constexpr double textWidth = alertWidth - textLeft - 24;
} // namespace

LXCCAlert::LXCCAlert(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QString());
}

void LXCCAlert::addButtonWithTitle(const QString &title) {
    auto *button = new LXCCHoverButton(title, this);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    // The response follows the order of adding: the first button answers 1000, the second 1001, a
    // third 1002.
    const int response = LXCCAlertFirstButtonReturn + int(m_buttons.size());
    // done() ends the dialog with that code, which emits finished and so reaches the handler set
    // in beginSheetModalForWindow.
    connect(button, &QPushButton::clicked, this, [this, response] { done(response); });
    m_buttons.append(button);
}

void LXCCAlert::setAccessoryView(QWidget *view) {
    // The alert owns its accessory view, so a replaced view is deleted here.
    delete m_accessoryView;
    m_accessoryView = view;
    if (view)
        view->setParent(this);
}

void LXCCAlert::layoutContents() {
    // Drops the labels of an earlier layout so that a second call does not stack copies.
    for (QObject *child : children())
        if (qobject_cast<LXCCTextLabel *>(child))
            delete child;
    auto *message =
        LXCCLabel(m_messageText, {textLeft, 22, textWidth, 22}, 13.5, QFont::DemiBold, LXCCPrimaryText());
    message->setParent(this);
    auto *informative =
        LXCCLabel(m_informativeText, {textLeft, 48, textWidth, 40}, 12, QFont::Normal, LXCCSecondaryText());
    informative->setParent(this);
    informative->setWordWrap(true);
    // A long text makes the alert taller rather than running under the buttons.
    const double informativeHeight = std::max(40, informative->heightForWidth(int(textWidth)));
    LXCCSetFrame(informative, {textLeft, 48, textWidth, informativeHeight});
    double contentBottom = 48 + informativeHeight;
    if (m_accessoryView) {
        LXCCSetFrame(m_accessoryView, {textLeft, contentBottom + 6, double(m_accessoryView->width()),
                                       double(m_accessoryView->height())});
        // 6 points above the accessory and 8 below it.
        contentBottom += 6 + m_accessoryView->height() + 8;
    }
    // With a 40-point informative text and no accessory, contentBottom is 88 and the height 150.
    // The buttons then sit at y 98, 32 tall, with 20 points beneath them.
    const double height = contentBottom + 62;
    setFixedSize(int(alertWidth), int(height));
    // The first button sits at the right end, the others to its left.
    double right = alertWidth - 20;
    for (int i = 0; i < m_buttons.size(); ++i) {
        LXCCHoverButton *button = m_buttons[i];
        const bool red = i == 0 && m_destructive;
        button->setFont(platform::uiFont(13, i == 0 ? QFont::DemiBold : QFont::Medium));
        // At least 84 wide; otherwise the title's advance plus 16 on each side.
        const double width = qMax(84.0, QFontMetricsF(button->font()).horizontalAdvance(button->text()) + 32);
        LXCCSetFrame(button, {right - width, height - 52, width, 32});
        // The next button ends 10 points left of this one.
        right -= width + 10;
        const LXCCColor fill = red ? LXCCRed() : LXCCInsetColor();
        // The red button gets no border; the others get a 0.5 border.
        LXCCLayer(button, fill, 9, red ? LXCCColor() : LXCCBorder(), red ? 0 : 0.5);
        button->setBaseBackgroundColor(fill);
        button->setTitleColor(red ? LXCCRedTitleText() : LXCCPrimaryText());
    }
}

void LXCCAlert::beginSheetModalForWindow(QWidget *window, std::function<void(int)> handler) {
    // Reparents to the top-level window but keeps the current flags, so the alert stays a window
    // of its own rather than becoming a child widget.
    if (window)
        setParent(window->window(), windowFlags());
    layoutContents();
    // The handler runs once, and the alert then deletes itself, so callers must not keep the
    // pointer past the response.
    connect(this, &QDialog::finished, this, [this, handler = std::move(handler)](int response) {
        if (handler)
            handler(response);
        deleteLater();
    });
    if (window) {
        setWindowModality(Qt::WindowModal);
        // open() shows it window-modal without blocking the caller.
        open();
    } else {
        // Placed before it is mapped, so the window manager frames it where it is put.
        LXCCPlaceOpeningWindow(this);
        show();
        raise();
        activateWindow();
    }
    // Return never deletes by accident: the focus starts on the button that cancels.
    if (m_buttons.size() > 1)
        m_buttons[1]->setFocus(Qt::OtherFocusReason);
}

void LXCCAlert::reject() {
    // If any button is enabled, Escape or closing answers with the second button's response, even
    // when there is only one button; if none is enabled, nothing happens.
    const bool anyEnabled = std::any_of(m_buttons.cbegin(), m_buttons.cend(),
                                        [](const LXCCHoverButton *b) { return b->isEnabled(); });
    if (anyEnabled)
        done(LXCCAlertSecondButtonReturn);
}

void LXCCAlert::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opaque base comes first, so the window colour painted over it can be translucent.
    painter.fillRect(rect(), LXCCWindow::baseColor(LXCCAppearanceIsDark()));
    painter.fillRect(rect(), LXCCWindowColor().resolved());
    if (m_informational) {
        // The information mark: an accent circle with an "i".
        const QRectF circle(24, 22, 32, 32);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LXCCAccent().resolved());
        painter.drawEllipse(circle);
        QPen stroke(Qt::white, 2.8);
        stroke.setCapStyle(Qt::RoundCap);
        painter.setPen(stroke);
        painter.drawPoint(QPointF(circle.center().x(), circle.top() + 9));
        painter.drawLine(QPointF(circle.center().x(), circle.top() + 15),
                         QPointF(circle.center().x(), circle.bottom() - 8));
        // An informational alert skips the warning mark.
        return;
    }
    // The warning mark: a rounded triangle with an exclamation mark.
    const QRectF mark(24, 22, 32, 30);
    QPainterPath triangle;
    triangle.moveTo(mark.center().x(), mark.top());
    triangle.lineTo(mark.right(), mark.bottom());
    triangle.lineTo(mark.left(), mark.bottom());
    triangle.closeSubpath();
    QPen outline(LXCCOrange().resolved(), 3);
    outline.setJoinStyle(Qt::RoundJoin);
    // The 3-point stroke with round joins rounds the triangle's corners, and the fill then covers
    // the inside.
    painter.strokePath(triangle, outline);
    painter.fillPath(triangle, LXCCOrange().resolved());
    QPen stroke(Qt::white, 2.6);
    stroke.setCapStyle(Qt::RoundCap);
    painter.setPen(stroke);
    painter.drawLine(QPointF(mark.center().x(), mark.top() + 10),
                     QPointF(mark.center().x(), mark.bottom() - 9));
    painter.drawPoint(QPointF(mark.center().x(), mark.bottom() - 4));
}

LXCCAlert *LXCCDestructiveConfirmationAlert(const QString &message, const QString &informativeText,
                                            const QString &destructiveTitle) {
    auto *alert = new LXCCAlert;
    // Only a null message falls back to the default text; an empty one stays empty. The
    // destructive title below falls back on empty as well.
    alert->setMessageText(message.isNull() ? QStringLiteral("确认删除？") : message);
    alert->setInformativeText(informativeText.isNull() ? QStringLiteral("删除后无法恢复。")
                                                       : informativeText);
    alert->addButtonWithTitle(destructiveTitle.isEmpty() ? QStringLiteral("删除") : destructiveTitle);
    alert->setHasDestructiveAction(true);
    // The order matters: the first button is the red, rightmost one, and the second gets the
    // initial focus and the Escape response.
    alert->addButtonWithTitle(QStringLiteral("取消"));
    return alert;
}
