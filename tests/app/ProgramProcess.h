#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "support/TimeLimits.h"

#include <csignal>

namespace programtest {

// The program under test, started with the test's throwaway home (HOME and XDG_* point
// into it), headless, without a session bus, its log lines copied to standard error.
class Program {
public:
    // The program starts with the termination signals at their default action, whatever this
    // test inherited, except the hang-up when `ignoringHangUp` (as nohup starts a program).
    explicit Program(const QStringList &arguments = {}, const QList<QPair<QString, QString>> &variables = {},
                     bool ignoringHangUp = false) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("BRINDLECOVE_LOG_TO_STDERR"), QStringLiteral("1"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/brindlecove-bus"));
        for (const auto &[name, value] : variables)
            environment.insert(name, value);
        process_.setProcessEnvironment(environment);
        process_.setChildProcessModifier([ignoringHangUp] {
            for (const int number : {SIGTERM, SIGINT, SIGHUP})
                ::signal(number, SIG_DFL);
            if (ignoringHangUp)
                ::signal(SIGHUP, SIG_IGN);
        });
        process_.start(QStringLiteral(BRINDLECOVE_PROGRAM), arguments);
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    qint64 pid() const { return process_.processId(); }
    QString errorOutput() {
        output_ += process_.readAllStandardError();
        return QString::fromUtf8(output_);
    }
    // Waits for the end, given what an idle machine needs at most, stretched as a busy machine
    // may need; the exit status, or -1 when it did not end or crashed.
    int waitForExit(int idleMachineMs = kIdleMachineMs) {
        if (!process_.waitForFinished(testsupport::stretchedMs(idleMachineMs)) ||
            process_.exitStatus() != QProcess::NormalExit)
            return -1;
        return process_.exitCode();
    }
    // Whether the program is still running after `milliseconds` (never stretched: a program
    // that ends by itself may end later on a busy machine, never sooner).
    bool keepsRunningFor(int milliseconds) { return !process_.waitForFinished(milliseconds); }
    bool waitForErrorOutput(const QString &text) {
        const int limitMs = testsupport::stretchedMs(kIdleMachineMs);
        QElapsedTimer clock;
        clock.start();
        while (!errorOutput().contains(text)) {
            if (clock.elapsed() > limitMs || process_.state() == QProcess::NotRunning)
                return errorOutput().contains(text);
            process_.waitForReadyRead(100);
        }
        return true;
    }
    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }

private:
    // What a launch, a render or an ending takes at most on an idle machine.
    static constexpr int kIdleMachineMs = 20000;

    QProcess process_;
    QByteArray output_;
};

} // namespace programtest
