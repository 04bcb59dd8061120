/*
 * Replaces Qt's scroll bars with an overlay knob. LXCCOverlayScroller is a child strip on the
 * right edge that reads range, page and value from the hidden vertical scroll bar and sets the
 * value back when dragged. LXCCScrollView places that strip and shows it only while the pointer is
 * inside, a vertical scroller is wanted and the document overflows. It re-checks this on enter,
 * leave, reparenting, resizes of itself or its viewport, range changes and scrolling. The
 * subclasses drop sideways wheel motion and, for nested views, pass on to an enclosing scroll area
 * a wheel event the inner document could not use.
 */
#include "kit/LXCCScrollView.h"

#include "kit/LXCCColor.h"
#include "kit/LXCCGeometry.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

// Shorter knobs are hard to hit.
constexpr double minimumKnobLength = 18;

// Touchpads report pixel deltas; an event without them falls back to its angle delta.
QPointF wheelDelta(const QWheelEvent *event) {
    return event->pixelDelta().isNull() ? QPointF(event->angleDelta()) : QPointF(event->pixelDelta());
}

bool documentCanScroll(const QScrollArea *view) {
    // Without a document there is nothing to scroll.
    return view->widget() && LXCCHasScrollableContent(view->widget()->height(), view->viewport()->height());
}

} // namespace

QRectF LXCCOverlayKnobRect(const QRectF &knob) {
    if (knob.isEmpty())
        return {};
    // A knob strip 15 wide at x 0 gives a knob 6 wide at x 7.5 - 3 = 4.5, centred in it.
    const double w = qMin(knob.width(), 6.0);
    return QRectF(knob.x() + knob.width() / 2 - w / 2, knob.y(), w, knob.height());
}

bool LXCCHasScrollableContent(double documentHeight, double visibleHeight) {
    // The half-point tolerance keeps rounding from showing a knob: a document 300.4 high in a
    // 300-high view is not scrollable.
    return documentHeight - visibleHeight > 0.5;
}

LXCCOverlayScroller::LXCCOverlayScroller(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
}

void LXCCOverlayScroller::follow(QScrollBar *bar) {
    m_bar = bar;
    connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(bar, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
}

void LXCCOverlayScroller::setInsets(double top, double bottom) {
    m_topInset = top;
    m_bottomInset = bottom;
    update();
}

QRectF LXCCOverlayScroller::knobRect() const {
    if (!m_bar)
        return {};
    const double range = m_bar->maximum() - m_bar->minimum();
    const double track = height();
    if (range <= 0 || track <= 0)
        return {};
    const double page = m_bar->pageStep();
    // The knob's share of the track is the page's share of the whole document. Track 200, page 100
    // and range 300 give 200 * 100 / 400 = 50, which is raised to at least 18 and kept within the
    // track.
    const double length = qMin(track, qMax(minimumKnobLength, track * page / (range + page)));
    // Value 150 of range 300 places the knob halfway along the 150 points of free travel, at y 75.
    const double y = (m_bar->value() - m_bar->minimum()) / range * (track - length);
    return QRectF(0, y, QWidget::width(), length);
}

void LXCCOverlayScroller::paintEvent(QPaintEvent *) {
    const QRectF knob = LXCCOverlayKnobRect(knobRect());
    if (knob.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(knob, knob.width() / 2, knob.width() / 2);
    // The same grey in light and dark.
    painter.fillPath(capsule, LXCCRGB(202, 202, 202, 0.86));
}

void LXCCOverlayScroller::mousePressEvent(QMouseEvent *event) {
    const QRectF knob = knobRect();
    if (knob.isEmpty())
        return;
    // A press on the knob keeps the pointer's distance from the knob's top, so the knob does not
    // jump; a press elsewhere centres the knob under the pointer. Only the vertical span is
    // tested, since x is taken from the knob itself.
    m_dragOffset = knob.contains(QPointF(knob.x(), event->position().y())) ? event->position().y() - knob.y()
                                                                           : knob.height() / 2;
    // The press scrolls at once, through the same path as a drag.
    mouseMoveEvent(event);
}

void LXCCOverlayScroller::mouseMoveEvent(QMouseEvent *event) {
    const QRectF knob = knobRect();
    // The offset starts at -1, so no value is set before a press has given one.
    if (!m_bar || knob.isEmpty() || m_dragOffset < 0)
        return;
    const double travel = height() - knob.height();
    const double fraction =
        travel > 0 ? qBound(0.0, (event->position().y() - m_dragOffset) / travel, 1.0) : 0;
    m_bar->setValue(m_bar->minimum() + int(std::lround(fraction * (m_bar->maximum() - m_bar->minimum()))));
}

LXCCScrollView::LXCCScrollView(QWidget *parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Following the bar repaints the knob; the extra rangeChanged connection and the viewport
    // filter re-check visibility when the document grows or shrinks.
    m_scroller = new LXCCOverlayScroller(this);
    m_scroller->follow(verticalScrollBar());
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &LXCCScrollView::updateScrollerVisibility);
    viewport()->installEventFilter(this);
    placeScroller();
    // Hidden until the pointer enters and the content overflows.
    m_scroller->hide();
}

void LXCCScrollView::setDocumentView(QWidget *document) {
    setWidget(document);
    if (document)
        document->setAutoFillBackground(false);
}

void LXCCScrollView::setHasVerticalScroller(bool has) {
    m_hasVerticalScroller = has;
    updateScrollerVisibility();
}

void LXCCScrollView::setScrollerInsets(double top, double bottom) {
    m_scrollerTopInset = top;
    m_scrollerBottomInset = bottom;
    placeScroller();
}

bool LXCCScrollView::hasScrollableVerticalContent() const {
    return m_hasVerticalScroller && documentCanScroll(this);
}

void LXCCScrollView::updateScrollerVisibility() {
    if (!m_hasVerticalScroller) {
        m_scroller->hide();
        return;
    }
    // Raised each time so the strip stays above the viewport, its sibling, which would otherwise
    // cover it.
    m_scroller->setVisible(m_pointerInside && hasScrollableVerticalContent());
    m_scroller->raise();
}

void LXCCScrollView::placeScroller() {
    const double w = QScrollArea::width();
    // A strip on the right edge between the insets: height 400 with insets 10 and 20 gives y 10
    // and height 370, and never a negative height.
    LXCCSetFrame(m_scroller, {w - LXCCOverlayScroller::width, m_scrollerTopInset, LXCCOverlayScroller::width,
                              qMax(0.0, height() - m_scrollerTopInset - m_scrollerBottomInset)});
}

// Entering a window starts with the knob hidden, whatever the pointer does, until it enters.
bool LXCCScrollView::event(QEvent *event) {
    if (event->type() == QEvent::ParentChange) {
        m_pointerInside = false;
        updateScrollerVisibility();
    }
    return QScrollArea::event(event);
}

void LXCCScrollView::enterEvent(QEnterEvent *event) {
    QScrollArea::enterEvent(event);
    m_pointerInside = true;
    updateScrollerVisibility();
}

void LXCCScrollView::leaveEvent(QEvent *event) {
    QScrollArea::leaveEvent(event);
    m_pointerInside = false;
    updateScrollerVisibility();
}

void LXCCScrollView::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    placeScroller();
    updateScrollerVisibility();
}

void LXCCScrollView::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    updateScrollerVisibility();
}

// A document that grows or shrinks changes what there is to scroll.
bool LXCCScrollView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == viewport() && event->type() == QEvent::Resize)
        updateScrollerVisibility();
    return QScrollArea::eventFilter(watched, event);
}

LXCCVerticalOnlyScrollView::LXCCVerticalOnlyScrollView(QWidget *parent) : LXCCScrollView(parent) {
    // The content is pinned: whatever asks to move it sideways, it stays at x 0.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != 0)
            horizontalScrollBar()->setValue(0);
    });
}

void LXCCVerticalOnlyScrollView::wheelEvent(QWheelEvent *event) {
    const QPointF delta = wheelDelta(event);
    // Only purely sideways motion is accepted and dropped, so it does not reach a parent either;
    // mixed motion goes to the base scroll.
    if (delta.y() == 0 && delta.x() != 0) {
        event->accept();
        return;
    }
    LXCCScrollView::wheelEvent(event);
}

void LXCCForwardingScrollView::wheelEvent(QWheelEvent *event) {
    // Without vertical motion there is nothing to scroll or forward, and accepting the event ends
    // it here.
    if (wheelDelta(event).y() == 0) {
        event->accept();
        return;
    }
    // A fallback view that was destroyed reads as null through the QPointer, so this branch covers
    // that case too.
    if (!m_fallbackScrollView) {
        LXCCVerticalOnlyScrollView::wheelEvent(event);
        return;
    }
    if (documentCanScroll(this)) {
        const int before = verticalScrollBar()->value();
        LXCCVerticalOnlyScrollView::wheelEvent(event);
        // An unchanged value means the document is already at its top or bottom in this direction,
        // so the enclosing view scrolls instead.
        if (verticalScrollBar()->value() == before)
            forward(event);
    } else {
        forward(event);
    }
    // Accepted in every case, so a forwarded event does not also travel up to a parent and scroll
    // twice.
    event->accept();
}

void LXCCForwardingScrollView::forward(QWheelEvent *event) {
    QWidget *target = m_fallbackScrollView->viewport();
    // The copy keeps the deltas, buttons, phase and source, with its position mapped into the
    // target viewport; sendEvent delivers it at once.
    QWheelEvent copy(target->mapFromGlobal(event->globalPosition()), event->globalPosition(),
                     event->pixelDelta(), event->angleDelta(), event->buttons(), event->modifiers(),
                     event->phase(), event->inverted(), event->source());
    QCoreApplication::sendEvent(target, &copy);
}

void LXCCApplyStandardScrollBehavior(LXCCScrollView *scrollView, bool hasVerticalScroller) {
    if (!scrollView)
        return;
    scrollView->setFrameShape(QFrame::NoFrame);
    scrollView->setHasVerticalScroller(hasVerticalScroller);
    scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
