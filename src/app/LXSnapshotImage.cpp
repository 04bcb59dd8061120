/*
 * Renders widgets into images and writes them as PNG files. The PNG is encoded in memory first, so
 * an encoding failure (4) leaves the target file untouched and is kept apart from a write failure
 * (5).
 */
#include "app/LXSnapshotImage.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>
#include <QWidget>

int LXWriteSnapshotPNG(const QImage &image, const QString &path) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return 4;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return 5;
    return 0;
}

int LXWriteWidgetSnapshotPNG(QWidget *widget, double scale, const QString &path) {
    // The size is in device pixels: a 400x300 widget at scale 2 gives an 800x600 image. The device
    // pixel ratio set below lets the widget paint in its own logical coordinates.
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return 3;
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget->render(&image);
    return LXWriteSnapshotPNG(image, path);
}
