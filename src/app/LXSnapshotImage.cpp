#include "app/LXSnapshotImage.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>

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
