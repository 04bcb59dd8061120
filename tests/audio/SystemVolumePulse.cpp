// Drives the volume controller against the PulseAudio server of pulse_ducking_test.sh.
// "lower": lowers the default sink and dies without restoring it, as a crash would;
// "repair": the launch repair, printing its log lines; "cycle": lowers and restores.

#include "audio/LXSystemVolumeController.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <unistd.h>

namespace {

void print(const QVariantMap &diagnostics) {
    std::printf(
        "%s\n",
        QJsonDocument(QJsonObject::fromVariantMap(diagnostics)).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == "repair") {
        platform::setLogObserver([](const QString &line) { std::printf("%s\n", qPrintable(line)); });
        LXSystemVolumeController::recoverInterruptedDuckingIfNeeded();
        platform::setLogObserver({});
        return 0;
    }
    if (mode != "lower" && mode != "cycle") {
        std::fprintf(stderr, "usage: %s lower|repair|cycle\n", argv[0]);
        return 2;
    }
    LXSystemVolumeController controller;
    controller.beginDuckingIfEnabled(true, 0.15f);
    print(controller.diagnostics());
    if (!controller.changed())
        return 1;
    if (mode == "lower")
        _exit(0);
    controller.restoreIfNeeded();
    print(controller.diagnostics());
    const QVariantMap report = controller.diagnostics();
    return report.value("systemVolumeRestored").toBool() &&
                   report.value("systemVolumeError").toString().isEmpty()
               ? 0
               : 1;
}
