#include "ProgramProcess.h"
#include "app/LXInstanceActivationServer.h"
#include "app/LXInstanceLock.h"
#include "support/TestEnvironment.h"
#include "support/TimeLimits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using programtest::Program;

const QString kLaunched = QStringLiteral("Brindlecove launch finished");

bool lockIsFree() {
    LXInstanceLock probe(LXInstanceLock::defaultLockFilePath());
    return probe.tryAcquire();
}

// The listener's socket file goes only when the termination closes the listener: a process
// that just exits or dies leaves it behind.
bool activationSocketExists() {
    return QFileInfo::exists(LXInstanceActivationServer::defaultSocketPath());
}

TEST(ProgramLaunch, EveryCommandLineWithoutAReadySnapshotModeStartsTheApplication) {
    // A switch given with another argument count, or whose window is not ready, starts the
    // application like an unknown one.
    const QList<QStringList> commandLines = {
        {},
        {QStringLiteral("--render-hud")},
        {QStringLiteral("--render-settings")},
        {QStringLiteral("--preview-hud"), QStringLiteral("extra")},
        {QStringLiteral("--preview-control-center"), QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("--no-such-switch")},
    };
    for (const QStringList &arguments : commandLines) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        testsupport::resetHome();
        Program program(arguments);
        ASSERT_TRUE(program.waitForErrorOutput(kLaunched)) << program.errorOutput().toStdString();
        EXPECT_FALSE(lockIsFree());
        program.signal(SIGTERM);
        EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();
    }
}

// A render mode writes its picture and ends with its status without starting the
// application.
TEST(ProgramLaunch, RenderModesWriteAndEnd) {
    testsupport::resetHome();
    const QString path = QDir(testsupport::homeDirectory()).filePath(QStringLiteral("capsule.png"));
    const struct {
        QStringList arguments;
        int status;
    } cases[] = {
        {{QStringLiteral("--render-hud"), path}, 0},
        {{QStringLiteral("--render-hud-end-pulse-peak"), path}, 0},
        {{QStringLiteral("--render-hud"), QStringLiteral("/nonexistent/capsule.png")}, 5},
        {{QStringLiteral("--render-settings"), path}, 0},
        {{QStringLiteral("--render-settings"), QStringLiteral("/nonexistent/settings.png")}, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QFile::remove(path);
        Program program(c.arguments);
        EXPECT_EQ(program.waitForExit(), c.status);
        EXPECT_FALSE(program.errorOutput().contains(kLaunched));
        EXPECT_EQ(QFileInfo::exists(path), c.status == 0);
    }
}

// Every page renders, light and dark, without starting the application or writing a setting.
TEST(ProgramLaunch, ControlCenterRenderModesWriteEveryPageAndEnd) {
    testsupport::resetHome();
    const QDir home(testsupport::homeDirectory());
    const QString path = home.filePath(QStringLiteral("control-center.png"));
    QList<QPair<QStringList, int>> cases = {
        {{QStringLiteral("--render-control-center"), path}, 0},
        {{QStringLiteral("--render-control-center-dark"), path, QStringLiteral("history")}, 0},
        {{QStringLiteral("--render-control-center"), path, QStringLiteral("polish-style-editor")}, 0},
        {{QStringLiteral("--render-control-center"), path, QStringLiteral("no-such-page")}, 0},
        {{QStringLiteral("--render-control-center-dark"), QStringLiteral("/nonexistent/cc.png")}, 5},
    };
    for (const char *page :
         {"overview", "models", "polish-styles", "dictionary", "features", "speedtest", "account"})
        cases.append({{QStringLiteral("--render-control-center"), path, QString::fromLatin1(page)}, 0});
    for (const auto &[arguments, status] : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        QFile::remove(path);
        Program program(arguments);
        EXPECT_EQ(program.waitForExit(), status) << program.errorOutput().toStdString();
        EXPECT_FALSE(program.errorOutput().contains(kLaunched));
        EXPECT_EQ(QFileInfo::exists(path), status == 0);
    }
    const QString preferences =
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Brindlecove"));
    EXPECT_FALSE(QFileInfo::exists(preferences)) << "a render wrote settings";
}

TEST(ProgramLaunch, ControlCenterPreviewRunsUntilItsWindowCloses) {
    testsupport::resetHome();
    Program program({QStringLiteral("--preview-control-center-dark"), QStringLiteral("models")});
    ASSERT_TRUE(program.waitForErrorOutput(QStringLiteral("Brindlecove preview shown")))
        << program.errorOutput().toStdString();
    EXPECT_TRUE(program.keepsRunningFor(1500))
        << "the preview ended by itself: " << program.errorOutput().toStdString();
    EXPECT_FALSE(program.errorOutput().contains(kLaunched));
}

// The terminal that started the program closing (SIGHUP) ends it like the others.
TEST(ProgramLaunch, TerminationSignalsEndTheProgramInOrderAndFreeTheLock) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        testsupport::resetHome();
        Program program;
        ASSERT_TRUE(program.waitForErrorOutput(kLaunched)) << program.errorOutput().toStdString();
        EXPECT_TRUE(activationSocketExists());
        // With the accessibility guide's alert open: a window of its own must not hold the
        // signal up either.
        ASSERT_TRUE(program.waitForErrorOutput(QStringLiteral("Brindlecove accessibility guide shown")))
            << program.errorOutput().toStdString();
        program.signal(number);
        EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();
        EXPECT_FALSE(activationSocketExists()) << "the termination did not run";
        EXPECT_TRUE(lockIsFree());
    }
}

// Started with the hang-up ignored, as nohup starts it, the program outlives its terminal.
TEST(ProgramLaunch, AProgramStartedIgnoringTheHangUpKeepsRunning) {
    testsupport::resetHome();
    Program program({}, {}, true);
    ASSERT_TRUE(program.waitForErrorOutput(kLaunched)) << program.errorOutput().toStdString();
    program.signal(SIGHUP);
    EXPECT_TRUE(program.keepsRunningFor(1500)) << "ended: " << program.errorOutput().toStdString();
    EXPECT_FALSE(lockIsFree());
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();
    EXPECT_TRUE(lockIsFree());
}

// A private X server under the program goes away: the program ends with status 1, as the
// toolkit would end it, but only after its own termination ran.
TEST(ProgramLaunch, LosingTheXDisplayEndsTheProgramInOrder) {
    testsupport::resetHome();
    QProcess xvfb;
    // The server writes the display number it chose to its standard output when it is ready.
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    while (!xvfb.canReadLine())
        ASSERT_TRUE(xvfb.waitForReadyRead(testsupport::stretchedMs(20000))) << "Xvfb did not start";
    const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine().trimmed());
    // libxkbcommon-x11 hands strndup() an unterminated buffer while Qt connects to the server;
    // the strict check would report that inside the system library.
    QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    sanitizer.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
    Program program({}, {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                         {QStringLiteral("DISPLAY"), display},
                         {QStringLiteral("ASAN_OPTIONS"), sanitizer}});
    ASSERT_TRUE(program.waitForErrorOutput(kLaunched)) << program.errorOutput().toStdString();
    EXPECT_TRUE(activationSocketExists());

    xvfb.kill();
    xvfb.waitForFinished(5000);
    EXPECT_EQ(program.waitForExit(), 1) << program.errorOutput().toStdString();
    EXPECT_TRUE(program.errorOutput().contains(QStringLiteral("Brindlecove lost its X display; ending")))
        << program.errorOutput().toStdString();
    EXPECT_FALSE(activationSocketExists()) << "the termination did not run";
    EXPECT_TRUE(lockIsFree());
}

TEST(ProgramLaunch, ASecondLaunchBringsTheFirstForwardAndEnds) {
    Program first;
    ASSERT_TRUE(first.waitForErrorOutput(kLaunched)) << first.errorOutput().toStdString();

    Program second;
    EXPECT_EQ(second.waitForExit(), 0) << second.errorOutput().toStdString();
    EXPECT_FALSE(second.errorOutput().contains(kLaunched));
    EXPECT_TRUE(first.waitForErrorOutput(QStringLiteral("Brindlecove activated by another launch")));

    // The first keeps its lock and still answers.
    EXPECT_FALSE(lockIsFree());
    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(), 0);
}

TEST(ProgramLaunch, ALockFailureOtherThanAnotherInstanceSaysWhyAndFails) {
    const QString lockPath = LXInstanceLock::defaultLockFilePath();
    const struct {
        const char *name;
        std::function<void()> prepare;
        QString message;
    } cases[] = {
        {"a link in the lock file's place",
         [&] {
             QDir().mkpath(QFileInfo(lockPath).absolutePath());
             QFile::link(QDir::tempPath() + QStringLiteral("/elsewhere.lock"), lockPath);
         },
         QStringLiteral("无法打开 Brindlecove 单实例锁文件。")},
        {"a file in the lock folder's place",
         [&] {
             const QString folder = QFileInfo(lockPath).absolutePath();
             QDir().mkpath(QFileInfo(folder).absolutePath());
             QFile file(folder);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         QStringLiteral("无法创建 Brindlecove 单实例锁目录。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetHome();
        c.prepare();
        Program program;
        EXPECT_EQ(program.waitForExit(), 1);
        const QString output = program.errorOutput();
        EXPECT_TRUE(output.contains(QStringLiteral("Brindlecove instance lock failed: ")) &&
                    output.contains(c.message))
            << output.toStdString();
        EXPECT_FALSE(output.contains(kLaunched));
    }
}

} // namespace
