#include "support/TestEnvironment.h"

#include "platform/Defaults.h"
#include "platform/Files.h"

#include <QDir>
#include <QTemporaryDir>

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
