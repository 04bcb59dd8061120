// Starts the program and a bare Qt program (bare_qt) side by side and reports how long
// each start took from exec to the end of the launch sequence (the program holds its lock
// by then), with an empty history and with 100,000 records; then lets each sit idle and
// reports its resident memory and threads: the bare tray program, the program with an
// empty history and with 10,000 records.
//
//   launch_bench PROGRAM BARE_QT [RUNS]
//
// The caller provides the display (bench/launch.sh starts Xvfb).

#include "BenchHistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

const QByteArray kLaunched = "Brindlecove launch finished";
constexpr int kIdleSeconds = 5;

// A home for the program with `records` records in its history, kept whatever their age,
// and a finished setup (on-device recognition, raw text only, no window in the taskbar)
// so that no window opens at launch.
QProcessEnvironment throwawayEnvironment(const QString &home, int records = 0) {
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
                        "showApplicationInDock": false})");
    if (records > 0) {
        QDir().mkpath(home + QStringLiteral("/data/Brindlecove"));
        QFile history(home + QStringLiteral("/data/Brindlecove/history.json"));
        if (history.open(QIODevice::WriteOnly))
            history.write(LXBenchHistoryFile(records));
    }
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    environment.insert(QStringLiteral("BRINDLECOVE_LOG_TO_STDERR"), QStringLiteral("1"));
    return environment;
}

// Milliseconds from exec to the launch's last log line; -1 when it never came.
qint64 startAndWait(QProcess &process, const QString &program, const QStringList &arguments) {
    // The log lines arrive on standard error.
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray output;
    while (!output.contains(kLaunched)) {
        if (clock.elapsed() > 30000 || !process.waitForReadyRead(30000))
            return -1;
        output += process.readAllStandardError();
    }
    return clock.elapsed();
}

QByteArray statusField(qint64 pid, const QByteArray &field, const QString &task = QString()) {
    QFile status(task.isEmpty() ? QStringLiteral("/proc/%1/status").arg(pid)
                                : QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(task));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed();
    return {};
}

// Context switches of every thread: each one is a wakeup of a sleeping thread or a
// preemption.
qint64 contextSwitches(qint64 pid, int *threads) {
    qint64 total = 0;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks)
        total += statusField(pid, "voluntary_ctxt_switches", task).toLongLong() +
                 statusField(pid, "nonvoluntary_ctxt_switches", task).toLongLong();
    *threads = static_cast<int>(tasks.size());
    return total;
}

void stop(QProcess &process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(10000))
        process.kill();
}

struct Program {
    QString path;
    QStringList arguments;
    int records = 0;
};

// The median milliseconds of `runs` starts in one home, or -1.
qint64 medianStart(const Program &program, int runs) {
    QTemporaryDir home;
    const QProcessEnvironment environment = throwawayEnvironment(home.path(), program.records);
    QList<qint64> starts;
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        process.setProcessEnvironment(environment);
        const qint64 ms = startAndWait(process, program.path, program.arguments);
        stop(process);
        if (ms < 0)
            return -1;
        starts << ms;
    }
    std::sort(starts.begin(), starts.end());
    return starts.at(starts.size() / 2);
}

struct Idle {
    qint64 kilobytes = -1;
    int threads = 0;
    double wakeupsPerSecond = 0;
};

Idle idleFigures(const Program &program) {
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(throwawayEnvironment(home.path(), program.records));
    if (startAndWait(process, program.path, program.arguments) < 0)
        return {};
    const qint64 pid = process.processId();
    // Let the delayed launch work (the sign-in window's check at 1.15 s) and the history's
    // load pass first.
    QThread::sleep(2);
    Idle idle;
    const qint64 before = contextSwitches(pid, &idle.threads);
    QThread::sleep(kIdleSeconds);
    idle.wakeupsPerSecond = double(contextSwitches(pid, &idle.threads) - before) / kIdleSeconds;
    idle.kilobytes = statusField(pid, "VmRSS").split(' ').value(0).toLongLong();
    stop(process);
    return idle;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: launch_bench PROGRAM BARE_QT [RUNS]\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString bare = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;

    const qint64 bareStart = medianStart({bare, {QStringLiteral("window")}}, runs);
    const qint64 emptyStart = medianStart({program, {}}, runs);
    const qint64 largeStart = medianStart({program, {}, 100000}, runs);
    if (bareStart < 0 || emptyStart < 0 || largeStart < 0) {
        std::fprintf(stderr, "a launch never finished\n");
        return 1;
    }
    std::printf("start, exec to launch finished, median of %d runs:\n", runs);
    std::printf("  bare Qt window      %6lld ms\n", bareStart);
    std::printf("  empty history       %6lld ms  (%.2fx the bare window)\n", emptyStart,
                double(emptyStart) / double(bareStart));
    std::printf("  100,000 records     %6lld ms  (%.2fx the empty history)\n", largeStart,
                double(largeStart) / double(emptyStart));

    const Idle bareIdle = idleFigures({bare, {QStringLiteral("tray")}});
    const Idle emptyIdle = idleFigures({program, {}});
    const Idle largeIdle = idleFigures({program, {}, 10000});
    if (bareIdle.kilobytes < 0 || emptyIdle.kilobytes < 0 || largeIdle.kilobytes < 0)
        return 1;
    std::printf("idle after %d s, resident memory:\n", kIdleSeconds + 2);
    const auto line = [](const char *name, const Idle &idle) {
        std::printf("  %-19s %6.1f MB, %2d threads, %.1f wakeups per s\n", name, idle.kilobytes / 1024.0,
                    idle.threads, idle.wakeupsPerSecond);
    };
    line("bare Qt tray", bareIdle);
    line("empty history", emptyIdle);
    line("10,000 records", largeIdle);
    std::printf("  empty history is %.2fx the bare tray; 10,000 records add %.1f MB\n",
                double(emptyIdle.kilobytes) / double(bareIdle.kilobytes),
                (largeIdle.kilobytes - emptyIdle.kilobytes) / 1024.0);
    return 0;
}
