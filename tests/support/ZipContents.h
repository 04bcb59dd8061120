#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

// The entries of a zip as the independent unzip tool lists them, and each file entry's bytes.
struct ZipContents {
    QStringList names;
    QMap<QString, QByteArray> files;
};

ZipContents readZip(const QString &path);

} // namespace testsupport
