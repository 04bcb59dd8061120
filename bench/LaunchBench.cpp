// Starts the program several times with a throwaway home and reports how long each start
// took from exec to the end of the launch sequence (the lock is held by then), then lets
// one instance sit idle and reports its resident memory and how often its threads woke.
//
//   launch_bench PROGRAM [RUNS]
//
// The caller provides the display (bench/launch.sh starts Xvfb).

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

QProcessEnvironment throwawayEnvironment(const QString &home) {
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
        file.write(R"({"didShowAccessibilityGuideForComQuolmarBrindlecoveV1": true})");
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    environment.insert(QStringLiteral("BRINDLECOVE_LOG_TO_STDERR"), QStringLiteral("1"));
    return environment;
}

// Milliseconds from exec to the launch's last log line; -1 when it never came.
qint64 startAndWait(QProcess &process, const QString &program) {
    // The log lines arrive on standard error.
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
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

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: launch_bench PROGRAM [RUNS]\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    QList<qint64> starts;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir home;
        QProcess process;
        process.setProcessEnvironment(throwawayEnvironment(home.path()));
        const qint64 ms = startAndWait(process, program);
        stop(process);
        if (ms < 0) {
            std::fprintf(stderr, "run %d: the launch never finished\n", run + 1);
            return 1;
        }
        starts << ms;
    }
    std::sort(starts.begin(), starts.end());
    std::printf(
        "start (exec to launch finished, lock held), %d runs: median %lld ms, min %lld ms, max %lld ms\n",
        runs, starts.at(starts.size() / 2), starts.constFirst(), starts.constLast());

    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(throwawayEnvironment(home.path()));
    if (startAndWait(process, program) < 0)
        return 1;
    const qint64 pid = process.processId();
    // Let the delayed launch work (the sign-in window's check at 1.15 s) pass first.
    QThread::sleep(2);
    int threads = 0;
    const qint64 before = contextSwitches(pid, &threads);
    QThread::sleep(kIdleSeconds);
    const qint64 after = contextSwitches(pid, &threads);
    std::printf(
        "idle after %d s: VmRSS %s, VmHWM %s, %d threads, %lld context switches in %d s (%.1f per s)\n",
        kIdleSeconds + 2, statusField(pid, "VmRSS").constData(), statusField(pid, "VmHWM").constData(),
        threads, after - before, kIdleSeconds, double(after - before) / kIdleSeconds);
    stop(process);
    return process.exitCode();
}
