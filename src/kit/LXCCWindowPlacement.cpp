#include "kit/LXCCWindowPlacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

constexpr int kGap = 16;

qint64 overlap(const QRect &a, const QRect &b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// Inside the area where the frame fits; a frame larger than the area starts at its top left.
QPoint inside(const QRect &available, const QSize &size, QPoint position) {
    position.setX(std::max(available.left(), std::min(position.x(), available.right() + 1 - size.width())));
    position.setY(std::max(available.top(), std::min(position.y(), available.bottom() + 1 - size.height())));
    return position;
}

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

QList<QPointer<QWidget>> &placedWindows() {
    static QList<QPointer<QWidget>> windows;
    return windows;
}

} // namespace

QPoint LXCCOpeningPosition(const QRect &available, const QSize &size, const QList<QRect> &shown) {
    const QPoint centred = inside(available, size, available.center() - QRect(QPoint(), size).center());
    if (shown.isEmpty())
        return centred;
    using Score = std::tuple<qint64, qint64, qint64>;
    Score best{std::numeric_limits<qint64>::max(), 0, 0};
    QPoint chosen = centred;
    const QPoint middle = available.center();
    for (const QPoint &candidate : candidates(available, size, shown)) {
        const QPoint position = inside(available, size, candidate);
        const QRect frame(position, size);
        qint64 others = 0;
        for (qsizetype i = 0; i + 1 < shown.size(); ++i)
            others += overlap(frame, shown[i]);
        const QPoint offset = frame.center() - middle;
        const Score score{overlap(frame, shown.constLast()), others,
                          qint64(offset.x()) * offset.x() + qint64(offset.y()) * offset.y()};
        if (score < best) {
            best = score;
            chosen = position;
        }
    }
    return chosen;
}

void LXCCPlaceWindowOnFirstOpening(QWidget *window) {
    if (!placedWindows().contains(window))
        LXCCPlaceOpeningWindow(window);
}

void LXCCPlaceOpeningWindow(QWidget *window) {
    QList<QPointer<QWidget>> &placed = placedWindows();
    placed.removeIf([window](const QPointer<QWidget> &other) { return !other || other == window; });
    QWidget *latest = nullptr;
    for (const QPointer<QWidget> &other : placed)
        if (other->isVisible())
            latest = other;
    placed.append(window);
    QScreen *screen = latest ? latest->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QList<QRect> shown;
    for (const QPointer<QWidget> &other : placed)
        if (other != window && other->isVisible() && other->frameGeometry().intersects(available))
            shown << other->frameGeometry();
    QSize size = window->frameGeometry().size();
    // A window not shown yet has no frame; the window manager will give it one like the
    // latest window's.
    if (!window->isVisible() && latest)
        size += latest->frameGeometry().size() - latest->geometry().size();
    window->move(LXCCOpeningPosition(available, size, shown));
}
