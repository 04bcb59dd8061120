// Starts the program and a bare Qt program (bare_qt) side by side and reports how long
// each start took from exec to the end of the launch sequence (the program holds its lock
// by then), with an empty history and with 100,000 records; then lets each sit idle and
// reports its resident memory and threads: the bare tray program, and the program with an
// empty history and with 10,000 records as the launch leaves it, once the sign-in window
// was closed, and once a second launch opened the Control Center on the overview.
//
//   launch_bench PROGRAM BARE_QT [RUNS]
//
// The caller provides the display (bench/launch.sh starts Xvfb).

#include "BenchHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

const QByteArray kLaunched = "Brindlecove launch finished";
const QByteArray kSignInTitle = "Brindlecove 账号";
constexpr int kIdleSeconds = 5;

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

// The median milliseconds of `runs` starts of each program, each in a home of its own,
// taken in turns (one start of each, then the next round) so that a change in the
// machine's load falls on all of them alike; empty when a start never finished.
std::optional<QList<qint64>> medianStarts(const QList<Program> &programs, int runs) {
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    QList<QProcessEnvironment> environments;
    for (const Program &program : programs) {
        homes.push_back(std::make_unique<QTemporaryDir>());
        environments << LXBenchProgramEnvironment(homes.back()->path(), program.records);
    }
    QList<QList<qint64>> starts(programs.size());
    for (int run = 0; run < runs; ++run) {
        for (qsizetype i = 0; i < programs.size(); ++i) {
            QProcess process;
            process.setProcessEnvironment(environments.at(i));
            const qint64 ms = startAndWait(process, programs.at(i).path, programs.at(i).arguments);
            stop(process);
            if (ms < 0)
                return std::nullopt;
            starts[i] << ms;
        }
    }
    QList<qint64> medians;
    for (QList<qint64> &each : starts) {
        std::sort(each.begin(), each.end());
        medians << each.at(each.size() / 2);
    }
    return medians;
}

struct Idle {
    qint64 kilobytes = -1;
    int threads = 0;
    double wakeupsPerSecond = 0;
};

qint64 residentKilobytes(qint64 pid) {
    return statusField(pid, "VmRSS").split(' ').value(0).toLongLong();
}

// Waits until the resident size has held within 1% for 2 s (a large history is read on a
// thread of its own, its statistics after it), 30 s at most; then lets the program sit idle.
Idle idleFigures(qint64 pid) {
    QElapsedTimer clock;
    clock.start();
    qint64 settledAt = residentKilobytes(pid);
    QElapsedTimer steady;
    steady.start();
    while (steady.elapsed() < 2000 && clock.elapsed() < 30000) {
        QThread::msleep(250);
        const qint64 now = residentKilobytes(pid);
        if (std::abs(now - settledAt) > settledAt / 100) {
            settledAt = now;
            steady.restart();
        }
    }
    Idle idle;
    const qint64 before = contextSwitches(pid, &idle.threads);
    QThread::sleep(kIdleSeconds);
    idle.wakeupsPerSecond = double(contextSwitches(pid, &idle.threads) - before) / kIdleSeconds;
    idle.kilobytes = residentKilobytes(pid);
    return idle;
}

// Asks the shown top-level window of that title to close, as its title bar's close button
// would (there is no window manager: top-level windows are the root's children). False
// when no such window is shown.
bool closeWindow(const QByteArray &title) {
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    bool closed = false;
    XQueryTree(display, root, &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !closed; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, children[i], nameAtom, 0, 256, False, utf8, &type, &format, &items,
                               &after, &data) == Success &&
            data && QByteArray(reinterpret_cast<const char *>(data), qsizetype(items)) == title) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            closed = XSendEvent(display, children[i], False, NoEventMask, &event) != 0;
        }
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    XSync(display, False);
    XCloseDisplay(display);
    return closed;
}

// One program's resident memory as the launch leaves it (the sign-in window open), once the
// user closed that window, and after a second launch opened the Control Center on the
// overview, which loads the history (the launch itself never reads it).
struct Session {
    Idle launched;
    Idle tray;
    Idle overview;
};

std::optional<Session> session(const Program &program) {
    QTemporaryDir home;
    const QProcessEnvironment environment = LXBenchProgramEnvironment(home.path(), program.records);
    QProcess process;
    process.setProcessEnvironment(environment);
    if (startAndWait(process, program.path, program.arguments) < 0)
        return std::nullopt;
    const qint64 pid = process.processId();
    Session figures;
    // The sign-in window opens 1.15 s after the launch.
    QThread::sleep(2);
    figures.launched = idleFigures(pid);
    bool closed = false;
    for (int attempt = 0; attempt < 20 && !closed; ++attempt, QThread::msleep(250))
        closed = closeWindow(kSignInTitle);
    figures.tray = idleFigures(pid);
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program.path, program.arguments);
    const bool handedOver = second.waitForFinished(30000) && second.exitCode() == 0;
    if (handedOver)
        figures.overview = idleFigures(pid);
    stop(process);
    if (!closed || !handedOver)
        return std::nullopt;
    return figures;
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

    const std::optional<QList<qint64>> medians =
        medianStarts({{bare, {QStringLiteral("window")}}, {program, {}}, {program, {}, 100000}}, runs);
    if (!medians) {
        std::fprintf(stderr, "a launch never finished\n");
        return 1;
    }
    const qint64 bareStart = medians->at(0), emptyStart = medians->at(1), largeStart = medians->at(2);
    std::printf("start, exec to launch finished, median of %d runs taken in turns:\n", runs);
    std::printf("  bare Qt window      %6lld ms\n", bareStart);
    std::printf("  empty history       %6lld ms  (%.2fx the bare window)\n", emptyStart,
                double(emptyStart) / double(bareStart));
    std::printf("  100,000 records     %6lld ms  (%.2fx the empty history)\n", largeStart,
                double(largeStart) / double(emptyStart));

    QTemporaryDir bareHome;
    QProcess bareTray;
    bareTray.setProcessEnvironment(LXBenchProgramEnvironment(bareHome.path()));
    if (startAndWait(bareTray, bare, {QStringLiteral("tray")}) < 0)
        return 1;
    const Idle bareIdle = idleFigures(bareTray.processId());
    stop(bareTray);
    const std::optional<Session> empty = session({program, {}});
    const std::optional<Session> large = session({program, {}, 10000});
    if (!empty || !large) {
        std::fprintf(stderr, "no sign-in window to close, or a second launch did not hand over\n");
        return 1;
    }
    std::printf("resident memory, idle for %d s once it held steady for 2 s:\n", kIdleSeconds);
    const auto line = [](const char *name, const Idle &idle) {
        std::printf("  %-44s %6.1f MB, %2d threads, %.1f wakeups per s\n", name, idle.kilobytes / 1024.0,
                    idle.threads, idle.wakeupsPerSecond);
    };
    line("bare Qt tray", bareIdle);
    line("empty history, the sign-in window open", empty->launched);
    line("empty history, the sign-in window closed", empty->tray);
    line("empty history, the overview open", empty->overview);
    line("10,000 records, the sign-in window closed", large->tray);
    line("10,000 records, the overview open", large->overview);
    std::printf("  empty history: %.2fx the bare tray with the sign-in window open, %.2fx closed\n",
                double(empty->launched.kilobytes) / double(bareIdle.kilobytes),
                double(empty->tray.kilobytes) / double(bareIdle.kilobytes));
    std::printf("  10,000 records loaded (the overview open) add %.1f MB\n",
                (large->overview.kilobytes - empty->overview.kilobytes) / 1024.0);
    return 0;
}
