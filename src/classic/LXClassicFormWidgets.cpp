/*
 * Implements the classic window's content view, the shadow host and the helpers that style inputs
 * and labels. The content view fills its background and paints its children's shadows in the same
 * pass. It drops focus on a background click and runs its default action on a bare Return. The
 * helpers clear an input's own frame and background so the shell around it shows, and build
 * plain-text labels.
 */
#include "classic/LXClassicFormWidgets.h"

#include "kit/LXCCShadow.h"
#include "platform/UiFont.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

LXWindowContentView::LXWindowContentView(const QColor &fill, QWidget *parent) : QWidget(parent), fill_(fill) {
    // Click focus lets the view take key focus itself when clicked, so Return can reach the
    // handler below.
    setFocusPolicy(Qt::ClickFocus);
}

void LXWindowContentView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), fill_);
    // Qt paints a parent before its children, so shadows drawn here after the fill land beneath
    // the panels and buttons that cast them.
    LXCCPaintChildShadows(this, painter);
}

void LXWindowContentView::mousePressEvent(QMouseEvent *event) {
    // Whichever widget in the window holds focus loses it, and accepting the event keeps it from
    // reaching any parent.
    if (QWidget *focused = window()->focusWidget())
        focused->clearFocus();
    event->accept();
}

void LXWindowContentView::keyPressEvent(QKeyEvent *event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only unmodified Return or keypad Enter with an action set is consumed. Everything else goes
    // to QWidget's handling.
    if (isReturn && event->modifiers() == Qt::NoModifier && defaultAction_) {
        defaultAction_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LXClassicShadowHost::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    LXCCPaintChildShadows(this, painter);
}

LXTextField::LXTextField(QWidget *parent) : QLineEdit(parent) {}

LXTextView::LXTextView(QWidget *parent) : QPlainTextEdit(parent) {}

void LXClassicStyleInput(QWidget *input, double fontSize, const QColor &textColor) {
    input->setFont(platform::uiFont(fontSize));
    QPalette palette = input->palette();
    palette.setColor(QPalette::Text, textColor);
    // A transparent base and window let the shell behind the input show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    input->setPalette(palette);
    input->setAutoFillBackground(false);
    // The casts pick the input's kind; a widget of any other kind gets only the font and palette.
    if (auto *field = qobject_cast<QLineEdit *>(input))
        field->setFrame(false);
    if (auto *editor = qobject_cast<QPlainTextEdit *>(input)) {
        editor->setFrameShape(QFrame::NoFrame);
        editor->verticalScrollBar()->setStyleSheet(QString());
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Long lines wrap rather than scroll, since there is never a horizontal bar.
        editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

QLabel *LXClassicMakeLabel(const QString &text, double size, QFont::Weight weight, const QColor &color,
                           QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Test results and provider texts land in these labels: shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(platform::uiFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}
