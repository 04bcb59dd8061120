#pragma once

#include <QImage>

class LXHUDWindow;
class QWidget;

// Pictures of the capsule drawn by the capsule itself, without the window system: what it
// would show on a display of the given scale (device pixels per point).

// The widget and its children on a transparent ground; a null image when nothing can be drawn.
QImage LXVoiceHUDRenderImage(QWidget &widget, double scale);
// The capsule at the peak of its recording end pulse: stretched 1.025 times in width about
// its centre inside the window's padding, at scale 2.
QImage LXVoiceHUDRenderRecordingEndPeak(LXHUDWindow &hud);
// Our own capsule window as it is now, for the stress captures; null when there is none.
QImage LXVoiceHUDCopyWindowImageForStress(QWidget *window);
