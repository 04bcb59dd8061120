#include "support/TestEnvironment.h"

#include "platform/Defaults.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace testsupport {

namespace {

QTemporaryDir &temporaryHome() {
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/brindlecove-test-XXXXXX"));
    return home;
}

const char *const kFolders[][2] = {
    {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},      {"XDG_CACHE_HOME", "cache"},
    {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"},
};

} // namespace

QString homeDirectory() {
    return temporaryHome().path();
}

void resetHome() {
    const QString home = homeDirectory();
    // Work an earlier test left running (a queued log line, a temporary recording being
    // deleted) can write or delete below the home while it is removed, and a removal that
    // meets it stops half-way: the files it had not reached yet, the settings or a history
    // among them, would greet the next test. Moved aside in one step, the old home takes all
    // of them along.
    static int generation = 0;
    const QString aside = QStringLiteral("%1-ended-%2").arg(home).arg(++generation);
    if (::rename(QFile::encodeName(home).constData(), QFile::encodeName(aside).constData()) == 0)
        platform::removeTree(aside);
    else
        platform::removeTree(home);
    platform::makeDirectories(home);
    qputenv("HOME", home.toLocal8Bit());
    for (const auto &[variable, folder] : kFolders) {
        const QString path = home + QLatin1Char('/') + QLatin1String(folder);
        platform::makeDirectories(path);
        qputenv(variable, path.toLocal8Bit());
    }
    platform::Defaults::resetAllForTesting();
}

} // namespace testsupport
