#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

// The knob of an overlay scroller drawn inside the knob rectangle `knob`: at most 6 points
// wide, centred, as a capsule.
QRectF LXCCOverlayKnobRect(const QRectF &knob);
// Whether a document is taller than what shows of it by more than half a point.
bool LXCCHasScrollableContent(double documentHeight, double visibleHeight);

// A thin grey knob without a track, laid over the right edge of its scroll view (it takes no
// layout space) and kept in step with the scroll view's own, invisible, vertical scroll bar.
class LXCCOverlayScroller : public QWidget {
    Q_OBJECT
public:
    explicit LXCCOverlayScroller(QWidget *parent = nullptr);

    // Width of the strip the knob lives in.
    static constexpr double width = 15;

    // Follows this scroll bar: its range, page and value place the knob.
    void follow(class QScrollBar *bar);
    // The knob rectangle in the scroller's coordinates; empty when there is nothing to show.
    QRectF knobRect() const;
    // Space kept free at the top and bottom of the strip.
    void setInsets(double top, double bottom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPointer<QScrollBar> m_bar;
    double m_topInset = 0;
    double m_bottomInset = 0;
    double m_dragOffset = -1;
};

// The Control Center's scroll view: Qt's own scroll bars stay off for good; the overlay knob
// shows only while the pointer is inside and the content overflows, and hides when the view
// enters a window until the pointer enters. No frame, no horizontal scrolling.
class LXCCScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit LXCCScrollView(QWidget *parent = nullptr);

    // Puts the document in, keeping it transparent: the page behind it shows through.
    void setDocumentView(QWidget *document);
    bool hasVerticalScroller() const { return m_hasVerticalScroller; }
    void setHasVerticalScroller(bool has);
    LXCCOverlayScroller *verticalScroller() const { return m_scroller; }
    void setScrollerInsets(double top, double bottom);
    bool pointerInside() const { return m_pointerInside; }

    bool hasScrollableVerticalContent() const;
    void updateScrollerVisibility();

protected:
    bool event(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeScroller();

    LXCCOverlayScroller *m_scroller = nullptr;
    bool m_hasVerticalScroller = true;
    bool m_pointerInside = false;
    double m_scrollerTopInset = 0;
    double m_scrollerBottomInset = 0;
};

// The polish styles page's scroll view; the same behaviour under its own name, so the page
// can be told apart.
class LXCCPolishStylesScrollView : public LXCCScrollView {
    Q_OBJECT
public:
    using LXCCScrollView::LXCCScrollView;
};

// A scroll view whose content never moves sideways: the document keeps the visible width and
// wheel events that only move sideways are dropped.
class LXCCVerticalOnlyScrollView : public LXCCScrollView {
    Q_OBJECT
public:
    explicit LXCCVerticalOnlyScrollView(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};

// A nested scroll view that hands the wheel on to an enclosing one: while its own document
// can scroll it scrolls, and when that moved nothing (at the top or bottom) the enclosing
// view gets the same event; a short document sends every vertical event there only.
class LXCCForwardingScrollView : public LXCCVerticalOnlyScrollView {
    Q_OBJECT
public:
    using LXCCVerticalOnlyScrollView::LXCCVerticalOnlyScrollView;

    QAbstractScrollArea *fallbackScrollView() const { return m_fallbackScrollView; }
    void setFallbackScrollView(QAbstractScrollArea *view) { m_fallbackScrollView = view; }

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void forward(QWheelEvent *event);

    QPointer<QAbstractScrollArea> m_fallbackScrollView;
};

// The setup every page gives its scroll views: no frame, the overlay knob only when asked
// for, never a horizontal scroll bar. A null view is ignored.
void LXCCApplyStandardScrollBehavior(LXCCScrollView *scrollView, bool hasVerticalScroller);
