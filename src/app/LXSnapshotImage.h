#pragma once

#include <QString>

class QImage;

// Writes a snapshot render as a PNG file, replacing the file in one step: 0 written, 4 the
// image gave no PNG data, 5 the file could not be written.
int LXWriteSnapshotPNG(const QImage &image, const QString &path);
