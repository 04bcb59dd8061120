#pragma once

#include <QString>

class QImage;
class QWidget;

// Writes a snapshot render as a PNG file, replacing the file in one step: 0 written, 4 the
// image gave no PNG data, 5 the file could not be written.
int LXWriteSnapshotPNG(const QImage &image, const QString &path);

// Renders the widget at the given device pixel ratio on a transparent image and writes it as
// above; 3 when the image could not be made.
int LXWriteWidgetSnapshotPNG(QWidget *widget, double scale, const QString &path);
