#include "BenchHome.h"

#include "BenchHistory.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

QProcessEnvironment LXBenchProgramEnvironment(const QString &home, int records) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    const char *const folders[][2] = {{"XDG_CONFIG_HOME", "config"},
                                      {"XDG_DATA_HOME", "data"},
                                      {"XDG_CACHE_HOME", "cache"},
                                      {"XDG_STATE_HOME", "state"},
                                      {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto &[variable, folder] : folders) {
        const QString path = home + QLatin1Char('/') + QLatin1String(folder);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QLatin1String(variable), path);
    }
    // The guide was offered on an earlier start: the idle figures are those of a program
    // with no alert open. No session bus: the keyring answers "unavailable" at once.
    const QString preferences = home + QStringLiteral("/config/Brindlecove/Preferences");
    QDir().mkpath(preferences);
    QFile file(preferences + QStringLiteral("/com.quolmar.brindlecove.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"didShowAccessibilityGuideForComQuolmarBrindlecoveV1": true,
                        "historyMaxEntries": 0, "historyRetentionDays": 0,
                        "historyConfigurableEntriesMigrationV5": true,
                        "historyRetentionPresetsMigrationV1": true,
                        "transcribeProvider": "apple-speech", "rawTranscriptOnly": true,
                        "language": "en-US", "showApplicationInDock": false})");
    if (records > 0) {
        QDir().mkpath(home + QStringLiteral("/data/Brindlecove"));
        QFile history(home + QStringLiteral("/data/Brindlecove/history.json"));
        if (history.open(QIODevice::WriteOnly)) {
            history.write(LXBenchHistoryFile(records));
            // On disk before the clock starts, so the write-back of 350 MB does not fall
            // into the starts it is compared with.
            history.flush();
            ::fsync(history.handle());
        }
    }
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    environment.insert(QStringLiteral("BRINDLECOVE_LOG_TO_STDERR"), QStringLiteral("1"));
    return environment;
}
