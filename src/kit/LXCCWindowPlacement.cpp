/*
 * Chooses where the program's windows open on a screen and moves them there.
 * LXCCPlaceOpeningWindow reads a static list of the windows placed so far, with where and when
 * each was put. It picks a screen and an area clear of panels, then asks LXCCOpeningFrames for
 * frames. That function either takes LXCCOpeningPosition's best-scored spot for the new window or,
 * when the open windows may move, lays them all out with LXCCSideBySideFrames. A window moved
 * aside has its remembered position updated, so later calls still treat it as untouched by the
 * user.
 */
#include "kit/LXCCWindowPlacement.h"

#include "platform/Workspace.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

// Space between a window and its neighbour, and between the columns and rows of the side-by-side
// layout.
constexpr int kGap = 16;

// The area of the intersection, computed in qint64 so that large frames cannot overflow int.
// Disjoint frames give 0.
qint64 overlap(const QRect &a, const QRect &b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// Inside the area where the frame fits; a frame larger than the area starts at its top left.
QPoint inside(const QRect &available, const QSize &size, QPoint position) {
    // right()+1 is one past the last pixel. For example, an area 0..999 wide and a 400-wide frame
    // at x 800 gives min(800, 600) = 600. The max is applied last, so a frame wider than the area
    // ends at the left edge.
    position.setX(std::max(available.left(), std::min(position.x(), available.right() + 1 - size.width())));
    position.setY(std::max(available.top(), std::min(position.y(), available.bottom() + 1 - size.height())));
    return position;
}

// Candidates are scanned from the latest window back, so on a tied score the spots around the
// latest window win. Around each frame, kGap away, come: right and left of it, first vertically
// centred and then top-aligned; then below and above it, first horizontally centred and then
// left-aligned. The area's four corners come last as a fallback.
QList<QPoint> candidates(const QRect &available, const QSize &size, const QList<QRect> &shown) {
    const int w = size.width();
    const int h = size.height();
    QList<QPoint> positions;
    for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
        const QRect &r = *it;
        const int middleY = r.center().y() - h / 2;
        const int middleX = r.center().x() - w / 2;
        positions << QPoint(r.right() + 1 + kGap, middleY) << QPoint(r.right() + 1 + kGap, r.top())
                  << QPoint(r.left() - kGap - w, middleY) << QPoint(r.left() - kGap - w, r.top())
                  << QPoint(middleX, r.bottom() + 1 + kGap) << QPoint(r.left(), r.bottom() + 1 + kGap)
                  << QPoint(middleX, r.top() - kGap - h) << QPoint(r.left(), r.top() - kGap - h);
    }
    positions << available.topLeft() << QPoint(available.right() + 1 - w, available.top())
              << QPoint(available.left(), available.bottom() + 1 - h)
              << QPoint(available.right() + 1 - w, available.bottom() + 1 - h);
    return positions;
}

// A window placed here: where it was put and when.
struct PlacedWindow {
    // Reads null once the widget is destroyed; such entries are dropped at the next placement.
    QPointer<QWidget> window;
    // The top-left as last set here. It is compared with the current frame to tell whether the
    // user has moved the window since.
    QPoint position;
    // Started when the window is placed. An invalid timer never counts as opening together.
    QElapsedTimer since;
};

// Windows placed within this time of each other open together (the first launch's three
// open within about a second and a half of each other).
constexpr qint64 kOpeningTogetherMs = 5000;

// A function-local static list shared by the whole program and created on first use. It is kept in
// placement order, with the latest window last.
QList<PlacedWindow> &placedWindows() {
    static QList<PlacedWindow> windows;
    return windows;
}

bool coversAny(const QRect &frame, const QList<QRect> &others) {
    return std::any_of(others.cbegin(), others.cend(),
                       [&](const QRect &other) { return frame.intersects(other); });
}

// The desktop's panels in Qt's coordinates of the screen; none off X11 (the offscreen
// platform of tests and snapshots has no desktop).
QList<QRect> panelsOn(const QScreen &screen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    // Each panel frame is divided by the screen's device pixel ratio. For example, on a ratio of
    // 2, (0, 2120) 3840×40 becomes (0, 1060) 1920×20.
    const qreal ratio = screen.devicePixelRatio();
    QList<QRect> panels;
    for (const QRect &frame : platform::Workspace::shared().panelFrames())
        panels << QRect((QPointF(frame.topLeft()) / ratio).toPoint(),
                        (QSizeF(frame.size()) / ratio).toSize());
    return panels;
}

} // namespace

QPoint LXCCOpeningPosition(const QRect &available, const QSize &size, const QList<QRect> &shown) {
    // The area's centre minus the centre of a frame-sized rectangle at the origin, clamped inside
    // the area. This is returned as is when no window is shown.
    const QPoint centred = inside(available, size, available.center() - QRect(QPoint(), size).center());
    if (shown.isEmpty())
        return centred;
    using Score = std::tuple<qint64, qint64, qint64>;
    // The tuple compares in order: overlap with the latest window, then the summed overlap with
    // the others, then the squared distance from the area's centre. The first field starts at the
    // largest qint64, so any real candidate beats it.
    Score best{std::numeric_limits<qint64>::max(), 0, 0};
    QPoint chosen = centred;
    const QPoint middle = available.center();
    for (const QPoint &candidate : candidates(available, size, shown)) {
        const QPoint position = inside(available, size, candidate);
        const QRect frame(position, size);
        qint64 others = 0;
        // Covers every shown frame except the last one, which scores in the first field.
        for (qsizetype i = 0; i + 1 < shown.size(); ++i)
            others += overlap(frame, shown[i]);
        const QPoint offset = frame.center() - middle;
        const Score score{overlap(frame, shown.constLast()), others,
                          qint64(offset.x()) * offset.x() + qint64(offset.y()) * offset.y()};
        // The comparison is strict, so on a tie the earlier candidate stays.
        if (score < best) {
            best = score;
            chosen = position;
        }
    }
    return chosen;
}

QRect LXCCAreaBesidePanels(const QRect &available, const QList<QRect> &panels) {
    QRect area = available;
    for (const QRect &panel : panels) {
        // Each panel is measured against the area left by the panels before it, so the order of
        // the panels can change the result.
        const QRect covered = panel.intersected(area);
        if (covered.isEmpty())
            continue;
        // A small panel in a corner (a tray host holding a few icons) takes the strip along
        // the top or bottom it touches, whatever it holds by the time the windows show.
        const bool atTop = covered.top() == area.top(), atBottom = covered.bottom() == area.bottom();
        // One that floats away from every edge covers no strip.
        if (!atTop && !atBottom && covered.left() != area.left() && covered.right() != area.right())
            continue;
        // A wide panel (width ≥ height), or one touching only one of top and bottom, cuts a
        // horizontal strip; any other panel cuts a vertical one. The side is the half that holds
        // the panel's centre. Example: area 0..1919 × 0..1079 and panel 0..1919 × 1050..1079; the
        // panel is wide and its centre y of 1064 ≥ 539, so the bottom becomes 1049.
        QRect beside = area;
        if (covered.width() >= covered.height() || atTop != atBottom) {
            if (covered.center().y() < area.center().y())
                beside.setTop(covered.bottom() + 1);
            else
                beside.setBottom(covered.top() - 1);
        } else if (covered.center().x() < area.center().x()) {
            beside.setLeft(covered.right() + 1);
        } else {
            beside.setRight(covered.left() - 1);
        }
        // A cut that would leave nothing is skipped, and the area stays as it was.
        if (!beside.isEmpty())
            area = beside;
    }
    return area;
}

QList<QRect> LXCCSideBySideFrames(const QRect &available, const QList<QSize> &sizes) {
    // width is the widest window in the column; height is the stacked heights with a kGap between
    // neighbours.
    struct Column {
        int width = 0;
        int height = 0;
        QList<QSize> windows;
    };
    QList<Column> columns;
    // The total width of all columns, with a kGap between neighbouring columns.
    int rowWidth = 0;
    for (const QSize &size : sizes) {
        if (size.width() > available.width() || size.height() > available.height())
            return {};
        // A window opens a new column while the row still fits; the first window opens the first
        // column. Once a column has been stacked, a later window may still open a new column after
        // it.
        if (columns.isEmpty() || rowWidth + kGap + size.width() <= available.width()) {
            rowWidth += (columns.isEmpty() ? 0 : kGap) + size.width();
            columns.append({size.width(), size.height(), {size}});
            continue;
        }
        // Otherwise the window stacks under the last column, which may widen. Example: in a
        // 1000-wide area, sizes 600 and 600 give 600+16+600 > 1000, so the second stacks and
        // rowWidth stays 600. If the height or the widened row does not fit, there is no layout.
        Column &last = columns.last();
        const int widened = std::max(last.width, size.width());
        if (last.height + kGap + size.height() > available.height() ||
            rowWidth - last.width + widened > available.width())
            return {};
        rowWidth += widened - last.width;
        last.width = widened;
        last.height += kGap + size.height();
        last.windows.append(size);
    }
    int blockHeight = 0;
    for (const Column &column : columns)
        blockHeight = std::max(blockHeight, column.height);
    // Centres the block. For example, a rowWidth of 600 in a 1000-wide area starting at x 0 puts
    // origin.x at 200.
    const QPoint origin = available.topLeft() +
                          QPoint((available.width() - rowWidth) / 2, (available.height() - blockHeight) / 2);
    QList<QRect> frames;
    int x = origin.x();
    for (const Column &column : columns) {
        // Each column is centred vertically against the tallest column, and each window is centred
        // horizontally in its column's width.
        int y = origin.y() + (blockHeight - column.height) / 2;
        for (const QSize &size : column.windows) {
            frames << QRect(QPoint(x + (column.width - size.width()) / 2, y), size);
            y += size.height() + kGap;
        }
        x += column.width + kGap;
    }
    return frames;
}

QList<QRect> LXCCOpeningFrames(const QRect &available, const QList<QRect> &shown, bool shownMayMove,
                               const QSize &size) {
    const QRect opening(LXCCOpeningPosition(available, size, shown), size);
    // A rearrangement is tried only when the best single spot still covers a shown frame and the
    // shown windows may move. An empty side-by-side result falls through to the unchanged frames.
    if (shownMayMove && coversAny(opening, shown)) {
        QList<QSize> sizes;
        for (const QRect &frame : shown)
            sizes << frame.size();
        sizes << size;
        if (QList<QRect> sideBySide = LXCCSideBySideFrames(available, sizes); !sideBySide.isEmpty())
            return sideBySide;
    }
    // The shown frames come back unchanged and in their order, with the new frame appended last.
    // The caller matches the results to its windows by index.
    return QList<QRect>(shown) << opening;
}

// Looks the window up by pointer; an entry whose widget is gone holds null and matches nothing.
void LXCCPlaceWindowOnFirstOpening(QWidget *window) {
    const QList<PlacedWindow> &placed = placedWindows();
    if (std::none_of(placed.cbegin(), placed.cend(),
                     [window](const PlacedWindow &p) { return p.window == window; }))
        LXCCPlaceOpeningWindow(window);
}

void LXCCPlaceOpeningWindow(QWidget *window) {
    QList<PlacedWindow> &placed = placedWindows();
    // Drops destroyed windows and this window's own earlier entry, so it is not counted among the
    // others; it is appended again at the end.
    placed.removeIf([window](const PlacedWindow &other) { return !other.window || other.window == window; });
    const auto remember = [&placed, window](const QPoint &position) {
        placed.append({window, position, {}});
        placed.last().since.start();
    };
    // The last visible window in placement order picks the screen. With none visible, the window's
    // own screen is used, then the primary screen.
    QWidget *latest = nullptr;
    for (const PlacedWindow &other : placed)
        if (other.window->isVisible())
            latest = other.window;
    QScreen *screen = latest ? latest->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the window stays where it is, but it is still remembered as placed.
    if (!screen) {
        remember(window->pos());
        return;
    }
    const QRect available = LXCCAreaBesidePanels(screen->availableGeometry(), panelsOn(*screen));
    QList<PlacedWindow *> open;
    QList<QRect> shown;
    bool shownMayMove = true;
    // Only visible windows whose frames reach into the area count. If any of them moved from where
    // it was put, has no start time, or was placed more than kOpeningTogetherMs ago, none of them
    // may move. The pointers in open stay valid because nothing is added to placed until remember
    // runs at the end.
    for (PlacedWindow &other : placed) {
        const QRect frame = other.window->frameGeometry();
        if (!other.window->isVisible() || !frame.intersects(available))
            continue;
        open << &other;
        shown << frame;
        shownMayMove = shownMayMove && frame.topLeft() == other.position && other.since.isValid() &&
                       !other.since.hasExpired(kOpeningTogetherMs);
    }
    QSize size = window->frameGeometry().size();
    // A window not shown yet has no frame; the window manager will give it one like the
    // others'. The latest one may not have its frame yet either (a busy window manager frames
    // a window some time after it is shown): the latest framed one tells its size.
    if (!window->isVisible()) {
        // The scan runs from the latest window. The first visible one whose frame and client sizes
        // differ gives the decoration size. For example, a frame of 820×640 around 800×600 adds
        // 20×40 to this window's size.
        for (auto other = placed.crbegin(); other != placed.crend(); ++other) {
            const QWidget *shownWindow = other->window;
            const QSize frame = shownWindow->frameGeometry().size() - shownWindow->geometry().size();
            if (shownWindow->isVisible() && !frame.isNull()) {
                size += frame;
                break;
            }
        }
    }
    const QList<QRect> frames = LXCCOpeningFrames(available, shown, shownMayMove, size);
    // frames has one entry per shown frame, in the order of open, then the new window's frame.
    // Only windows whose frame changed are moved, and their remembered position follows the move
    // so they still count as untouched.
    for (qsizetype i = 0; i < open.size(); ++i) {
        if (frames[i].topLeft() == shown[i].topLeft())
            continue;
        open[i]->window->move(frames[i].topLeft());
        open[i]->position = frames[i].topLeft();
    }
    window->move(frames.constLast().topLeft());
    remember(frames.constLast().topLeft());
}
