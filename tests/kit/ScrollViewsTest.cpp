/*
 * Checks the overlay scroll views: helper functions that size the knob and decide whether content
 * overflows, the knob's position and pointer-driven visibility in a real view, wheel hand-off from
 * a nested forwarding view to its fallback, and a view that refuses horizontal scrolling. Wheel
 * input is delivered synchronously through the local wheel helper. NestedScroll builds an outer
 * form with an inner text view, so each case starts with both at scroll value zero.
 */
#include "KitTestSupport.h"

#include "kit/LXCCScrollView.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A 15-wide strip yields a 6-wide knob at x 4.5, which is (15 − 6) / 2. A strip already narrower
// than 6 comes back unchanged, and an empty rect stays empty.
TEST(OverlayScroller, KnobIsAtMostSixPointsWideAndCentred) {
    const struct {
        const char *name;
        QRectF knob, drawn;
    } cases[] = {
        {"wide strip", {0, 20, 15, 80}, {4.5, 20, 6, 80}},
        {"narrow strip", {0, 0, 4, 30}, {0, 0, 4, 30}},
        {"nothing to show", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LXCCOverlayKnobRect(c.knob), c.drawn);
    }
}

// Content counts as scrollable only when it exceeds the visible extent by more than half a point:
// 300.5 against 300 does not, 300.6 does, and equal or shorter content does not.
TEST(OverlayScroller, ScrollableOnlyBeyondHalfAPoint) {
    const struct {
        double document, visible;
        bool scrollable;
    } cases[] = {{300.5, 300, false}, {300.6, 300, true}, {200, 300, false}, {300, 300, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(LXCCHasScrollableContent(c.document, c.visible), c.scrollable);
    }
}

TEST(OverlayScroller, KnobRectFollowsTheScrollPosition) {
    LXCCScrollView view;
    view.resize(200, 100);
    auto *document = new QWidget;
    document->resize(200, 400);
    view.setWidget(document);
    view.show();
    const QRectF top = view.verticalScroller()->knobRect();
    // A 100-high viewport over 400 of content gives a knob of 100 × 100 / 400 = 25, starting at
    // the top.
    EXPECT_EQ(top, QRectF(0, 0, 15, 25));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // At the maximum the knob sits at 100 − 25 = 75, flush with the bottom.
    EXPECT_EQ(view.verticalScroller()->knobRect(), QRectF(0, 75, 15, 25));
}

TEST(ScrollView, KnobShowsOnlyWithThePointerInsideAndContentToScroll) {
    QWidget window;
    window.resize(300, 300);
    auto *view = new LXCCScrollView(&window);
    view->resize(200, 100);
    auto *document = new QWidget;
    document->resize(200, 400);
    view->setWidget(document);
    window.show();
    LXCCOverlayScroller *knob = view->verticalScroller();
    EXPECT_FALSE(knob->isVisible()) << "hidden until the pointer enters";
    kittest::enter(view);
    EXPECT_TRUE(knob->isVisible());
    // 90 is shorter than the 100-high viewport, so nothing overflows and the knob hides without
    // any new enter or leave event.
    document->resize(200, 90);
    EXPECT_FALSE(knob->isVisible()) << "content that no longer overflows";
    document->resize(200, 400);
    EXPECT_TRUE(knob->isVisible());
    kittest::leave(view);
    EXPECT_FALSE(knob->isVisible());

    kittest::enter(view);
    QWidget other;
    other.show();
    // The pointer was inside before reparenting, yet the knob must start hidden in the new window
    // even though no leave event arrived.
    view->setParent(&other);
    view->show();
    EXPECT_FALSE(knob->isVisible()) << "a view moved into a window starts hidden";
    // With the vertical scroller turned off, even a fresh enter over overflowing content keeps the
    // knob hidden.
    view->setHasVerticalScroller(false);
    kittest::enter(view);
    EXPECT_FALSE(knob->isVisible());
    // Puts the view back under the first window before `other` goes out of scope at the end of the
    // test.
    view->setParent(&window);
}

// Sends one wheel event synchronously at local (10, 10) with no pixel delta, so the receiver sees
// only the angle delta; 120 is one standard notch and a negative y scrolls down.
void wheel(QWidget *target, QPoint angle) {
    const QPointF at(10, 10);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

// An outer form with a nested text of the given height.
struct NestedScroll {
    explicit NestedScroll(int innerDocumentHeight) {
        window.resize(400, 400);
        outer = new LXCCScrollView(&window);
        outer->resize(300, 200);
        auto *form = new QWidget;
        form->resize(300, 1000);
        outer->setWidget(form);
        // The inner view sits inside the form at y 100 and shows 100 points of a text whose height
        // the caller picks; 500 leaves it 400 to scroll, 50 leaves it none.
        inner = new LXCCForwardingScrollView(form);
        inner->setGeometry(0, 100, 300, 100);
        auto *text = new QWidget;
        text->resize(300, innerDocumentHeight);
        inner->setWidget(text);
        window.show();
    }
    int outerValue() const { return outer->verticalScrollBar()->value(); }
    int innerValue() const { return inner->verticalScrollBar()->value(); }
    QWidget window;
    LXCCScrollView *outer = nullptr;
    LXCCForwardingScrollView *inner = nullptr;
};

TEST(ForwardingScrollView, WheelGoesToTheFormWhenTheTextCannotMove) {
    {
        SCOPED_TRACE("text in the middle scrolls itself only");
        NestedScroll s(500);
        s.inner->setFallbackScrollView(s.outer);
        s.inner->verticalScrollBar()->setValue(100);
        // With the text at 100 of its 400 range, the notch is taken by the text and the form stays
        // at 0.
        wheel(s.inner->viewport(), {0, -120});
        EXPECT_GT(s.innerValue(), 100);
        EXPECT_EQ(s.outerValue(), 0);
    }
    {
        SCOPED_TRACE("text at its bottom hands on");
        NestedScroll s(500);
        s.inner->setFallbackScrollView(s.outer);
        // At its maximum the text cannot move further down, so the notch has to reach the form.
        s.inner->verticalScrollBar()->setValue(s.inner->verticalScrollBar()->maximum());
        wheel(s.inner->viewport(), {0, -120});
        EXPECT_GT(s.outerValue(), 0);
    }
    {
        SCOPED_TRACE("short text sends everything on");
        NestedScroll s(50);
        s.inner->setFallbackScrollView(s.outer);
        // A 50-high text in a 100-high view has no range at all, so the whole notch goes on and
        // the text stays at 0.
        wheel(s.inner->viewport(), {0, -120});
        EXPECT_GT(s.outerValue(), 0);
        EXPECT_EQ(s.innerValue(), 0);
    }
    {
        SCOPED_TRACE("sideways only is dropped");
        NestedScroll s(50);
        s.inner->setFallbackScrollView(s.outer);
        // A purely horizontal notch is not forwarded to the form, even though the text cannot take
        // it either.
        wheel(s.inner->viewport(), {-120, 0});
        EXPECT_EQ(s.outerValue(), 0);
    }
    {
        SCOPED_TRACE("without a fallback it only scrolls itself");
        NestedScroll s(500);
        wheel(s.inner->viewport(), {0, -120});
        EXPECT_GT(s.innerValue(), 0);
        EXPECT_EQ(s.outerValue(), 0);
    }
}

// The document is three times wider than the view, yet the horizontal bar stays at 0 whether moved
// by a sideways wheel or by setting its value directly.
TEST(VerticalOnlyScrollView, ContentNeverMovesSideways) {
    LXCCVerticalOnlyScrollView view;
    view.resize(200, 100);
    auto *document = new QWidget;
    document->resize(600, 400);
    view.setWidget(document);
    view.show();
    wheel(view.viewport(), {-120, 0});
    view.horizontalScrollBar()->setValue(50);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    // A diagonal notch still scrolls vertically; only the sideways part is discarded.
    wheel(view.viewport(), {-60, -120});
    EXPECT_GT(view.verticalScrollBar()->value(), 0) << "a diagonal swipe scrolls vertically";
}

} // namespace
