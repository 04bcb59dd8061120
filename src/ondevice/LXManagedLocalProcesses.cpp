/*
 * Keeps, per engine, the pid and executable path of the helper this program launched in the
 * standard defaults, so the helper can be recognised and stopped later, including by the next run.
 * Before a stored pid is signalled or its listener trusted, the process must still run the
 * recorded executable, which guards against reused pids. The record is written at launch, cleared
 * when that process ends or is stopped, and left-over records are acted on at startup.
 */
#include "ondevice/LXManagedLocalProcesses.h"

#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/ProcessInspection.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

constexpr auto kTerminationPollInterval = std::chrono::milliseconds(25);

// The bool chooses engine A's keys or engine B's.
QString pidKey(bool localA) {
    return localA ? QStringLiteral("managedLocalAProcessPID") : QStringLiteral("managedLocalBProcessPID");
}

QString executableKey(bool localA) {
    return localA ? QStringLiteral("managedLocalAProcessExecutable")
                  : QStringLiteral("managedLocalBProcessExecutable");
}

// 0 when nothing is stored.
qint64 storedIdentifier(bool localA) {
    return platform::Defaults::standard().integer(pidKey(localA)).value_or(0);
}

} // namespace

void recordManagedLocalProcess(const std::shared_ptr<platform::ChildProcess> &process, bool localA) {
    // Pids 0 and 1 and processes without an executable path are never recorded.
    if (!process || process->processIdentifier() <= 1 || process->executable().isEmpty())
        return;
    // The system names a running process by its executable with every symbolic link
    // resolved; a helper started through a link is recorded by that name, or it would never
    // be recognised (nor stopped) again.
    const QString canonical = QFileInfo(process->executable()).canonicalFilePath();
    auto &defaults = platform::Defaults::standard();
    defaults.set(pidKey(localA), static_cast<qint64>(process->processIdentifier()));
    defaults.set(executableKey(localA), canonical.isEmpty() ? process->executable() : canonical);
}

// Clears unless both pids are real and differ, so the late end of an older process cannot erase a
// newer record; passing 0 always clears.
void clearManagedLocalProcessRecordForLocalA(bool localA, qint64 processIdentifier) {
    const qint64 stored = storedIdentifier(localA);
    if (processIdentifier > 1 && stored > 1 && processIdentifier != stored)
        return;
    auto &defaults = platform::Defaults::standard();
    defaults.remove(pidKey(localA));
    defaults.remove(executableKey(localA));
}

// Sends SIGTERM, waits up to the grace period, then SIGKILL; nothing is signalled unless the pid
// still runs the recorded executable, and the record is cleared either way.
void terminateRecordedLocalProcessForLocalA(bool localA, std::chrono::milliseconds grace) {
    const qint64 pid = storedIdentifier(localA);
    const QString executable = platform::Defaults::standard().string(executableKey(localA));
    if (LXProcessMatchesExecutable(pid, executable)) {
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        // The grace is measured on the clock, not counted in polls: a poll that runs late
        // on a busy machine neither shortens nor lengthens it.
        const auto deadline = std::chrono::steady_clock::now() + grace;
        while (LXProcessMatchesExecutable(pid, executable) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                kTerminationPollInterval, deadline - std::chrono::steady_clock::now()));
        if (LXProcessMatchesExecutable(pid, executable))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    clearManagedLocalProcessRecordForLocalA(localA, pid);
}

// Acts on engine A's record, then engine B's.
void cleanupManagedLocalProcessesFromPreviousRun() {
    terminateRecordedLocalProcessForLocalA(true);
    terminateRecordedLocalProcessForLocalA(false);
}

// Paths are compared after cleanPath, so "/a/./b" matches "/a/b"; pids below 2 never match.
bool LXProcessMatchesExecutable(qint64 processIdentifier, const QString &executablePath) {
    if (processIdentifier < 2 || executablePath.isEmpty())
        return false;
    const auto running = platform::executablePathOfProcess(static_cast<pid_t>(processIdentifier));
    return running && QDir::cleanPath(*running) == QDir::cleanPath(executablePath);
}

void notifyLocalRuntimeStateChanged() {
    platform::NotificationCenter::defaultCenter().post(LXLocalRuntimeStateDidChangeNotification);
}

// True only if the recorded process still runs its executable and also owns the loopback listener
// on the port.
bool LXLocalListenerIsManagedHelper(bool localA, quint16 port) {
    const qint64 pid = storedIdentifier(localA);
    return LXProcessMatchesExecutable(pid, platform::Defaults::standard().string(executableKey(localA))) &&
           platform::loopbackListenerBelongsToProcess(port, static_cast<pid_t>(pid));
}

// Returns an empty string for empty input, invalid Base64 or invalid UTF-8.
QString LXDecodedRuntimeString(const QString &base64) {
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1());
    if (base64.isEmpty() || !decoded)
        return QStringLiteral("");
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(*decoded);
    return decoder.hasError() ? QStringLiteral("") : text;
}
