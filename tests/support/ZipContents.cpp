/*
 * Reads a zip with the external unzip tool: a -Z1 run lists the entry names, then a -p run for
 * each file entry prints its bytes; a run that fails marks the test failed without stopping it.
 */
#include "support/ZipContents.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

// Runs unzip and answers its standard output.
QByteArray unzip(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral("unzip"), arguments);
    EXPECT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    return process.readAllStandardOutput();
}

} // namespace

ZipContents readZip(const QString &path) {
    ZipContents contents;
    const QString listing = QString::fromUtf8(unzip({QStringLiteral("-Z1"), path}));
    contents.names = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &name : contents.names) {
        // Directory entries end in a slash and stay out of files.
        if (!name.endsWith(QLatin1Char('/')))
            contents.files.insert(name, unzip({QStringLiteral("-p"), path, name}));
    }
    return contents;
}

} // namespace testsupport
