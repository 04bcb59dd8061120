#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

// Where the capsule goes on screen. Every rectangle here is in desktop coordinates with y
// growing upwards from the bottom edge of the primary screen, the frame in which the saved
// position counts normalizedY from a screen's bottom edge; LXVoiceHUDDesktop converts to and
// from Qt's y-down coordinates in one place.

inline const QString LXVoiceHUDSavedPositionKey = QStringLiteral("voiceHUDSavedPosition");

inline constexpr double LXVoiceHUDDefaultTopOffset = 42;
inline constexpr double LXVoiceHUDScreenMargin = 12;

struct LXVoiceHUDScreen {
    QString identifier;
    QRectF frame;
    // The usable area: without panels and docks.
    QRectF visibleFrame;
};

struct LXVoiceHUDDesktop {
    // In the system's order.
    std::vector<LXVoiceHUDScreen> screens;
    // Index of the primary screen, when there is one.
    std::optional<size_t> mainScreen;
    // Qt's y of the primary screen's bottom edge, where the desktop's y is 0.
    double flipLine = 0;

    // The screens Qt knows now.
    static LXVoiceHUDDesktop current();

    QRectF fromQt(const QRectF &rect) const;
    QRectF toQt(const QRectF &rect) const;
    const LXVoiceHUDScreen *main() const;
    // The main screen, else the first one, else none.
    const LXVoiceHUDScreen *mainOrFirst() const;
};

// A screen's stable name from Qt; the text of its frame when it has none.
QString LXVoiceHUDScreenIdentifier(const QString &name, const QRectF &frame);

// The first screen with that identifier; none for an empty identifier or a screen that is
// no longer connected.
const LXVoiceHUDScreen *LXVoiceHUDScreenForIdentifier(const LXVoiceHUDDesktop &desktop,
                                                      const QString &identifier);

// The rectangle moved, never resized, inside the screen's visible frame, 12 points from its
// edges where there is room, centred on an axis where it does not fit.
QRectF LXVoiceHUDConstrainedFrame(const LXVoiceHUDScreen *screen, const QRectF &rect);

// The screen sharing the largest area with the rectangle (the first on a tie); the main
// screen, else the first, when none shares any.
const LXVoiceHUDScreen *LXVoiceHUDBestScreenForFrame(const LXVoiceHUDDesktop &desktop, const QRectF &rect);

// The capsule's frame for a presentation of the given size: the saved position on its screen
// when that screen is connected, else the default near the top centre of the main screen.
QRectF LXVoiceHUDCapsuleFrame(const LXVoiceHUDDesktop &desktop, const std::optional<QVariantMap> &saved,
                              const QSizeF &size);

struct LXVoiceHUDDropResult {
    // Where the capsule stays.
    QRectF capsule;
    // What to save under LXVoiceHUDSavedPositionKey; none when nothing is saved.
    std::optional<QVariantMap> savedPosition;
};

// The end of a drag that left the capsule at the given frame; none when no screen exists.
std::optional<LXVoiceHUDDropResult> LXVoiceHUDDropCapsule(const LXVoiceHUDDesktop &desktop,
                                                          const QRectF &capsule);
