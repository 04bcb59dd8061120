/*
 * A framed, multi-line plain-text field whose height the user changes by dragging a grip in its
 * bottom-right corner. The editor sits inside a scroll view and is kept as tall as its text, so
 * the scroll view does the scrolling, not the editor. A placeholder label underneath shows while
 * the document is empty. Event filters on the editor and the grip route focus changes and drags
 * back to this view. Owner callbacks report text changes, the end of editing and each new height.
 * LXCCTextAreaDragHeight holds the clamping rule on its own.
 */
#include "kit/LXCCResizableTextAreaView.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCFormBox.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCInputStyle.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCScrollView.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include <cmath>

namespace {
constexpr double gripSize = 28;
constexpr double defaultMinimumHeight = 80;
constexpr double defaultMaximumHeight = 260;
constexpr int textInsetX = 9;
constexpr int textInsetY = 8;
} // namespace

double LXCCTextAreaDragHeight(double startHeight, double pointerMovedDown, double minimumHeight,
                              double maximumHeight) {
    // Zero or negative limits mean 80 and 260. A start of 100 moved down 200 gives 300, clamped to
    // 260; moved up 50 gives 50, raised to 80.
    const double lowest = minimumHeight > 0 ? minimumHeight : defaultMinimumHeight;
    const double highest = maximumHeight > 0 ? maximumHeight : defaultMaximumHeight;
    double height = startHeight + pointerMovedDown;
    if (height <= lowest)
        height = lowest;
    if (height > highest)
        height = highest;
    return height;
}

LXCCResizableTextAreaView::LXCCResizableTextAreaView(QWidget *parent) : LXCCFlippedView(parent) {
    buildTextView();
}

void LXCCResizableTextAreaView::buildTextView() {
    // The placeholder lies under the transparent scroll view and editor.
    m_placeholderLabel = new LXCCInputPlaceholderView(this);
    m_placeholderLabel->setFont(LXCCInputTextFont());
    m_placeholderLabel->setTextColor(LXCCInputPlaceholderTextColor());

    m_scrollView = new LXCCForwardingScrollView(this);
    LXCCApplyStandardScrollBehavior(m_scrollView, true);
    m_scrollView->setScrollerInsets(0, gripSize);
    m_scrollView->setAutoFillBackground(false);
    m_scrollView->viewport()->setAutoFillBackground(false);
    // fitTextViewToText sizes the editor itself, so the scroll view must not stretch it back to
    // the viewport's size.
    m_scrollView->setWidgetResizable(false);

    m_textView = new LXCCInputTextView;
    m_textView->setFocusAppearanceView(this);
    m_textView->setFont(LXCCInputTextFont());
    m_textView->setFrameShape(QFrame::NoFrame);
    // The editor grows to fit its text, so its own scroll bars would never be needed; the outer
    // scroll view scrolls it.
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setAutoFillBackground(false);
    m_textView->viewport()->setAutoFillBackground(false);
    m_textView->setLineWrapMode(QTextEdit::WidgetWidth);
    m_textView->setAcceptRichText(false);
    m_textView->document()->setDocumentMargin(0);
    m_textView->setTextInsets(textInsetX, textInsetY);
    // The filter lets eventFilter see the editor's focus changes.
    m_textView->installEventFilter(this);
    m_scrollView->setDocumentView(m_textView);
    // Wrapping again at a new width changes the height the text needs.
    connect(m_textView->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &LXCCResizableTextAreaView::fitTextViewToText);

    connect(m_textView, &QTextEdit::textChanged, this, [this] {
        fitTextViewToText();
        updatePlaceholderVisibility();
        if (m_textChangedHandler)
            m_textChangedHandler(text());
    });
    // Typing at the bottom keeps the caret in sight.
    connect(m_textView, &QTextEdit::cursorPositionChanged, this, [this] {
        const QRect caret = m_textView->cursorRect().translated(textInsetX, textInsetY);
        // The vertical margin of half the caret height plus the inset keeps the whole line and the
        // bottom padding in view.
        m_scrollView->ensureVisible(caret.center().x(), caret.center().y(), 0,
                                    caret.height() / 2 + textInsetY);
    });

    m_grip = new QWidget(this);
    m_grip->setCursor(Qt::SizeVerCursor);
    // Mouse events on the grip are handled in eventFilter, which drives the drag.
    m_grip->installEventFilter(this);
    // Running the layout once here gives every child a frame before the first resize event
    // arrives.
    layoutContents();
    updatePlaceholderVisibility();
}

QString LXCCResizableTextAreaView::text() const {
    const QString value = m_textView->toPlainText();
    // Never returns a null string; an empty editor gives "".
    return value.isNull() ? QString(QLatin1String("")) : value;
}

void LXCCResizableTextAreaView::setText(const QString &text) {
    const QSignalBlocker quiet(m_textView);
    // Text that is only whitespace is stored as empty so the placeholder shows. With signals
    // blocked, textChanged does not fire and the text-changed handler is not called. That is why
    // fitting and the placeholder are updated by hand below.
    m_textView->setPlainText(text.trimmed().isEmpty() ? QString() : text);
    fitTextViewToText();
    updatePlaceholderVisibility();
}

void LXCCResizableTextAreaView::setPlaceholder(const QString &placeholder) {
    m_placeholder = placeholder;
    m_placeholderLabel->setStringValue(placeholder);
    updatePlaceholderVisibility();
}

QRectF LXCCResizableTextAreaView::resizeHandleRect() const {
    return QRectF(width() - gripSize, height() - gripSize, gripSize, gripSize);
}

bool LXCCResizableTextAreaView::isFocused() const {
    return m_textView->hasFocus();
}

void LXCCResizableTextAreaView::layoutContents() {
    const double w = width();
    // The 1-point inset keeps the scroll view inside the drawn border.
    LXCCSetFrame(m_scrollView, QRectF(rect()).adjusted(1, 1, -1, -1));
    // The placeholder keeps at least 20 points of width even in a very narrow view.
    LXCCSetFrame(m_placeholderLabel, {10, 9, qMax(w - 20, 20.0), 40});
    LXCCSetFrame(m_grip, resizeHandleRect());
    // Raised so the grip stays above the scroll view and receives clicks in its corner.
    m_grip->raise();
    fitTextViewToText();
}

// The editor is as wide as what shows and as tall as its text, at least the visible height;
// the scroll view scrolls it.
void LXCCResizableTextAreaView::fitTextViewToText() {
    // From the scroll view's own size: its viewport may not have heard of a new size yet.
    const QSize visible = m_scrollView->maximumViewportSize();
    const int textWidth = qMax(0, visible.width() - 2 * textInsetX);
    // Setting the width relays out the document and can emit documentSizeChanged, which calls back
    // here. The check ends that round trip when the width is already right.
    if (m_textView->document()->textWidth() != textWidth)
        m_textView->document()->setTextWidth(textWidth);
    // With a 300×100 viewport and text 120 high, the editor becomes 300×136; short text leaves it
    // 100 high.
    const int textHeight = int(std::ceil(m_textView->document()->size().height())) + 2 * textInsetY;
    m_textView->resize(visible.width(), qMax(visible.height(), textHeight));
}

void LXCCResizableTextAreaView::updatePlaceholderVisibility() {
    // Whitespace counts as content, so a document holding only spaces hides the placeholder.
    m_placeholderLabel->setVisible(m_textView->document()->isEmpty());
}

bool LXCCResizableTextAreaView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_textView && event->type() == QEvent::FocusIn)
        update();
    if (watched == m_textView && event->type() == QEvent::FocusOut) {
        updatePlaceholderVisibility();
        update();
        // The handler runs on every focus loss, whether or not the text changed.
        if (m_editingEndedHandler)
            m_editingEndedHandler(text());
    }
    if (watched == m_grip) {
        const auto *mouse = dynamic_cast<const QMouseEvent *>(event);
        // Events on the grip that are not mouse events go to the base class.
        if (!mouse)
            return LXCCFlippedView::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                m_dragging = true;
                // Global coordinates are used because the grip moves with the view's bottom edge
                // while dragging, so its local coordinates would shift under the pointer.
                m_dragStartY = mouse->globalPosition().y();
                m_dragStartHeight = height();
            }
            // Presses of any button are consumed, but only the left button starts a drag.
            return true;
        case QEvent::MouseMove:
            if (m_dragging)
                dragTo(mouse->globalPosition().y());
            return true;
        case QEvent::MouseButtonRelease:
            // Releasing any button ends the drag.
            m_dragging = false;
            return true;
        default:
            break;
        }
    }
    return LXCCFlippedView::eventFilter(watched, event);
}

void LXCCResizableTextAreaView::dragTo(double globalY) {
    // Measured from the drag's start rather than step by step, so after hitting a limit the height
    // follows the pointer again once it moves back.
    const double next =
        LXCCTextAreaDragHeight(m_dragStartHeight, globalY - m_dragStartY, m_minimumHeight, m_maximumHeight);
    // Only the height changes. The resulting resize reaches resizeEvent, which lays the children
    // out again.
    LXCCSetFrame(this, QRectF(x(), y(), width(), next));
    update();
    if (m_resizeHandler)
        m_resizeHandler(next);
}

void LXCCResizableTextAreaView::resizeEvent(QResizeEvent *event) {
    LXCCFlippedView::resizeEvent(event);
    layoutContents();
}

// A click on the frame or the padding puts the caret in the editor.
void LXCCResizableTextAreaView::mousePressEvent(QMouseEvent *event) {
    // Accepted so the press does not pass to the parent widget.
    event->accept();
    m_textView->setFocus(Qt::MouseFocusReason);
}

void LXCCResizableTextAreaView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LXCCDrawFormBox(painter, rect(), isFocused());
    const double right = width() - 8;
    const double bottom = height() - 8;
    QPainterPath grip;
    // Three diagonal strokes 5 points apart, each from the bottom edge to the right edge: the
    // first has 11-point legs and the last 1-point legs.
    for (int i = 0; i < 3; ++i) {
        grip.moveTo(right - 11 + 5 * i, bottom);
        grip.lineTo(right, bottom - 11 + 5 * i);
    }
    // The tertiary text colour at three quarters of its own alpha.
    QPen pen(LXCCTertiaryText().withAlpha(LXCCTertiaryText().resolved().alphaF() * 0.75).resolved(), 1.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.strokePath(grip, pen);
}
