/*
 * Chooses where the capsule sits and turns a drop into a saved position. All geometry here is in a
 * y-up space: LXVoiceHUDDesktop::current snapshots Qt's screens and flips each frame about the
 * bottom edge of the primary screen, and toQt flips results back. A saved position is a map
 * holding a screen identifier and the capsule centre as fractions of that screen's visible frame.
 * LXVoiceHUDCapsuleFrame reads such a map back, or falls back to a spot near the top centre of the
 * main screen; LXVoiceHUDDropCapsule clamps a dropped frame into the screen it mostly covers and
 * writes the map.
 */
#include "capsule/LXVoiceHUDPlacement.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>

namespace {

// Mirrors a rectangle at the horizontal line y = line / 2: the same operation turns y-down
// into y-up and back.
QRectF flipped(const QRectF &rect, double line) {
    return QRectF(rect.x(), line - rect.y() - rect.height(), rect.width(), rect.height());
}

// A number, or a text read from its leading number (0 when it has none); none for any other kind.
std::optional<double> coordinate(const QVariant &value) {
    // Bools count as 0 or 1 and text such as "12.5px" reads as 12.5. Any other kind, such as an
    // empty variant, gives none, and then the saved coordinates are ignored.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return value.toDouble();
    case QMetaType::QString: {
        static const QRegularExpression leadingNumber(
            QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
        const QRegularExpressionMatch match = leadingNumber.match(value.toString());
        return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
    }
    default:
        return std::nullopt;
    }
}

double unit(double value) {
    return std::clamp(value, 0.0, 1.0);
}

double sharedArea(const QRectF &a, const QRectF &b) {
    const QRectF common = a.intersected(b);
    // Rectangles that do not overlap, or only touch at an edge, give an invalid intersection and
    // so an area of 0.
    return common.isValid() ? common.width() * common.height() : 0;
}

} // namespace

LXVoiceHUDDesktop LXVoiceHUDDesktop::current() {
    LXVoiceHUDDesktop desktop;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        desktop.flipLine = primary->geometry().y() + primary->geometry().height();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QScreen *screen = screens.at(i);
        // The primary screen is stored by index; if it is not in the list, no index is set and
        // main() returns null.
        if (screen == primary)
            desktop.mainScreen = static_cast<size_t>(i);
        const QRectF frame = desktop.fromQt(QRectF(screen->geometry()));
        desktop.screens.push_back({LXVoiceHUDScreenIdentifier(screen->name(), frame), frame,
                                   desktop.fromQt(QRectF(screen->availableGeometry()))});
    }
    return desktop;
}

QRectF LXVoiceHUDDesktop::fromQt(const QRectF &rect) const {
    return flipped(rect, flipLine);
}

QRectF LXVoiceHUDDesktop::toQt(const QRectF &rect) const {
    return flipped(rect, flipLine);
}

const LXVoiceHUDScreen *LXVoiceHUDDesktop::main() const {
    // The bounds check returns null rather than an out-of-range element when the index no longer
    // fits the list.
    return mainScreen && *mainScreen < screens.size() ? &screens[*mainScreen] : nullptr;
}

const LXVoiceHUDScreen *LXVoiceHUDDesktop::mainOrFirst() const {
    if (const LXVoiceHUDScreen *screen = main())
        return screen;
    return screens.empty() ? nullptr : &screens.front();
}

QString LXVoiceHUDScreenIdentifier(const QString &name, const QRectF &frame) {
    if (!name.isEmpty())
        return name;
    // A screen without a name is identified by its flipped frame, formatted like "{{0, 0}, {1440,
    // 900}}".
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

const LXVoiceHUDScreen *LXVoiceHUDScreenForIdentifier(const LXVoiceHUDDesktop &desktop,
                                                      const QString &identifier) {
    if (identifier.isEmpty())
        return nullptr;
    for (const LXVoiceHUDScreen &screen : desktop.screens) {
        if (screen.identifier == identifier)
            return &screen;
    }
    return nullptr;
}

QRectF LXVoiceHUDConstrainedFrame(const LXVoiceHUDScreen *screen, const QRectF &rect) {
    if (!screen)
        return rect;
    // The margin inset is dropped when it would leave no room, on a screen less than two margins
    // wide or high.
    QRectF bounds = screen->visibleFrame.adjusted(LXVoiceHUDScreenMargin, LXVoiceHUDScreenMargin,
                                                  -LXVoiceHUDScreenMargin, -LXVoiceHUDScreenMargin);
    if (bounds.width() <= 0 || bounds.height() <= 0)
        bounds = screen->visibleFrame;
    // A capsule wider than the bounds is centred and spills over both sides equally; otherwise it
    // is clamped. With bounds from x 10 to 1430, x 1400 and width 202 become 1228.
    const double x = rect.width() >= bounds.width() ? bounds.center().x() - rect.width() / 2
                                                    : std::min(std::max(rect.x(), bounds.x()),
                                                               bounds.x() + bounds.width() - rect.width());
    const double y =
        rect.height() >= bounds.height()
            ? bounds.center().y() - rect.height() / 2
            : std::min(std::max(rect.y(), bounds.y()), bounds.y() + bounds.height() - rect.height());
    return QRectF(x, y, rect.width(), rect.height());
}

const LXVoiceHUDScreen *LXVoiceHUDBestScreenForFrame(const LXVoiceHUDDesktop &desktop, const QRectF &rect) {
    const LXVoiceHUDScreen *best = nullptr;
    // The comparison is strict, so a tie goes to the earlier screen, and a frame that touches no
    // screen falls back to the main screen or the first one.
    double bestArea = 0;
    for (const LXVoiceHUDScreen &screen : desktop.screens) {
        const double area = sharedArea(screen.frame, rect);
        if (area > bestArea) {
            best = &screen;
            bestArea = area;
        }
    }
    return best ? best : desktop.mainOrFirst();
}

QRectF LXVoiceHUDCapsuleFrame(const LXVoiceHUDDesktop &desktop, const std::optional<QVariantMap> &saved,
                              const QSizeF &size) {
    // A missing map, or an identifier that matches no current screen, leads to the main screen at
    // the default spot; the saved fractions are then not read.
    const LXVoiceHUDScreen *savedScreen =
        saved ? LXVoiceHUDScreenForIdentifier(desktop, saved->value(QStringLiteral("screen")).toString())
              : nullptr;
    const LXVoiceHUDScreen *screen = savedScreen ? savedScreen : desktop.mainOrFirst();
    // With no screens the frame is placed around the origin and comes back unconstrained, because
    // a null screen leaves the rectangle as it is.
    const QRectF visible = screen ? screen->visibleFrame : QRectF();

    QPointF centre(visible.x() + visible.width() * 0.5,
                   visible.y() + visible.height() - LXVoiceHUDDefaultTopOffset - size.height() / 2);
    if (savedScreen) {
        const std::optional<double> nx = coordinate(saved->value(QStringLiteral("normalizedX")));
        const std::optional<double> ny = coordinate(saved->value(QStringLiteral("normalizedY")));
        // Both fractions must be readable, and each is clamped to 0 … 1; 0.25 on a visible frame
        // at x 0 that is 1440 wide puts the centre at x 360.
        if (nx && ny)
            centre = QPointF(visible.x() + unit(*nx) * visible.width(),
                             visible.y() + unit(*ny) * visible.height());
    }
    return LXVoiceHUDConstrainedFrame(
        screen,
        QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()));
}

std::optional<LXVoiceHUDDropResult> LXVoiceHUDDropCapsule(const LXVoiceHUDDesktop &desktop,
                                                          const QRectF &capsule) {
    const LXVoiceHUDScreen *screen = LXVoiceHUDBestScreenForFrame(desktop, capsule);
    if (!screen)
        return std::nullopt;
    // The clamped frame is returned even when the visible frame is degenerate; only the saved
    // position is left out in that case.
    LXVoiceHUDDropResult result{LXVoiceHUDConstrainedFrame(screen, capsule), std::nullopt};
    const QRectF visible = screen->visibleFrame;
    if (visible.width() <= 0 || visible.height() <= 0)
        return result;
    // The fractions come from the clamped centre, so reading them back with LXVoiceHUDCapsuleFrame
    // gives the same frame; a centre at x 720 on a width of 1440 stores 0.5.
    result.savedPosition = QVariantMap{
        {QStringLiteral("screen"), screen->identifier},
        {QStringLiteral("normalizedX"), unit((result.capsule.center().x() - visible.x()) / visible.width())},
        {QStringLiteral("normalizedY"), unit((result.capsule.center().y() - visible.y()) / visible.height())},
    };
    return result;
}
