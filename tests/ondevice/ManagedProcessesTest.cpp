/*
 * Tests how the program records, recognises and stops the helper processes it manages for local
 * engines A and B, and how the local tool runner keeps its time limit. The fixture starts fake
 * helpers as child processes in a chosen FAKE_ENGINE_MODE and waits for each to write its record.
 * Modes that must first set up signal handling are also awaited until they print a ready line, and
 * every child is killed at teardown. A record is a PID plus an executable path per engine, held in
 * the standard defaults; tests write one with storeRecord and check that stopping or cleanup
 * removes it while signalling only a process whose running program matches.
 */
#include "EngineFixture.h"

#include "fakes/FakeHttpServer.h"
#include "ondevice/LXLocalBTranscription.h"
#include "ondevice/LXLocalTaskRunner.h"
#include "ondevice/LXManagedLocalProcesses.h"
#include "platform/ChildProcess.h"
#include "platform/Defaults.h"
#include "platform/ProcessInspection.h"
#include "providers/LXTranscriptionTransports.h"
#include "support/TimeLimits.h"

#include <QDir>

#include <chrono>
#include <vector>

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace {

class ManagedProcesses : public EngineFixture {
protected:
    std::shared_ptr<platform::ChildProcess> startHelper(const QString &program, const char *mode) {
        qputenv("FAKE_ENGINE_MODE", mode);
        platform::ChildProcess::Options options;
        options.executable = program;
        options.standardOutputPath =
            QDir(testsupport::homeDirectory()).filePath(QStringLiteral("helper-%1.out").arg(started.size()));
        QFile(options.standardOutputPath).open(QIODevice::WriteOnly); // the output goes to a file that exists
        auto process = platform::ChildProcess::start(options);
        EXPECT_TRUE(process);
        started.push_back(process);
        // Started (its record written) before anything looks at it, and signalled only once it
        // says it handles signals as its mode wants.
        EXPECT_TRUE(helperRecord());
        // Signalling these modes before they print "ready" would reach a process that has not yet
        // set up its signal handling.
        if (qstrcmp(mode, "hang") == 0 || qstrcmp(mode, "linger") == 0) {
            EXPECT_TRUE(runUntil([&] { return readAll(options.standardOutputPath) == "ready\n"; }, 10000))
                << mode;
        }
        return process;
    }
    static QByteArray readAll(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The processes this test program started that still run `executable`.
    static QList<pid_t> childrenRunning(const QString &executable) {
        QList<pid_t> children;
        // Scans every /proc entry; non-numeric ones like "self" have no readable stat and are
        // skipped by the size check.
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(entry));
            // "pid (name) state parent ...", where the name may hold spaces and parentheses.
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toInt() == getpid() &&
                LXProcessMatchesExecutable(entry.toLongLong(), executable))
                children.append(entry.toInt());
        }
        return children;
    }
    // No helper outlives its test, whatever the test left undone.
    void TearDown() override {
        for (const auto &process : started)
            if (process) {
                // Killing then waiting reaps each child, so no zombie or running helper is left
                // for the next test.
                process->kill();
                process->waitForExit();
            }
        EngineFixture::TearDown();
    }
    // Writes a record exactly as the engine would store one, without starting the engine.
    static void storeRecord(bool localA, qint64 pid, const QString &executable) {
        auto &defaults = platform::Defaults::standard();
        defaults.set(localA ? "managedLocalAProcessPID" : "managedLocalBProcessPID", pid);
        defaults.set(localA ? "managedLocalAProcessExecutable" : "managedLocalBProcessExecutable",
                     executable);
    }
    static bool hasRecord(bool localA) {
        return platform::Defaults::standard().hasStoredValue(localA ? "managedLocalAProcessPID"
                                                                    : "managedLocalBProcessPID");
    }

    std::vector<std::shared_ptr<platform::ChildProcess>> started;
};

TEST_F(ManagedProcesses, CleanupStopsHelpersOfAPreviousRunEvenWhenTheyIgnoreSIGTERM) {
    // Hang mode ignores SIGTERM, so only SIGKILL can stop it.
    const auto a = startHelper(helperProgram(), "hang");
    // Engine B's helper file was replaced since it started: the system marks its path
    // " (deleted)", and it is still the recorded helper.
    const QString copy = installHelper(QDir(testsupport::homeDirectory()).filePath("engine-b-server"));
    const auto b = startHelper(copy, "hang");
    // Deleting the file while it runs makes the system show the executable path with " (deleted)";
    // cleanup must still match it to the record.
    ASSERT_TRUE(QFile::remove(copy));
    storeRecord(true, a->processIdentifier(), helperProgram());
    storeRecord(false, b->processIdentifier(), copy);

    cleanupManagedLocalProcessesFromPreviousRun();
    // 128 plus the signal number is how the exit value of a killed child is reported; both needed
    // SIGKILL.
    EXPECT_EQ(a->waitForExit(10000), 128 + SIGKILL);
    EXPECT_EQ(b->waitForExit(10000), 128 + SIGKILL);
    EXPECT_FALSE(hasRecord(true));
    EXPECT_FALSE(hasRecord(false));
}

// A helper that ends by itself within the grace after SIGTERM is not killed; this one takes
// 150 ms, well within half a second on an idle machine, and the grace given stretches on a
// busy one.
TEST_F(ManagedProcesses, AHelperThatEndsWithinTheGraceAfterSIGTERMIsNotKilled) {
    const auto helper = startHelper(helperProgram(), "linger");
    storeRecord(true, helper->processIdentifier(), helperProgram());
    // The grace is stretched on a busy machine so the helper's 150 ms exit still lands inside it.
    terminateRecordedLocalProcessForLocalA(true, std::chrono::milliseconds(testsupport::stretchedMs(
                                                     int(kManagedProcessTerminationGrace.count()))));
    // Exit status 0 shows the helper ended by itself and was not killed.
    EXPECT_EQ(helper->waitForExit(10000), 0);
    EXPECT_FALSE(hasRecord(true));
}

// One that ignores SIGTERM is killed, but never before the whole grace has passed.
TEST_F(ManagedProcesses, AHelperThatIgnoresSIGTERMIsKilledOnlyOnceTheGraceHasPassed) {
    const auto helper = startHelper(helperProgram(), "hang");
    storeRecord(true, helper->processIdentifier(), helperProgram());
    const auto before = std::chrono::steady_clock::now();
    terminateRecordedLocalProcessForLocalA(true);
    // The call blocks for at least the full grace before sending SIGKILL.
    EXPECT_GE(std::chrono::steady_clock::now() - before, kManagedProcessTerminationGrace);
    EXPECT_EQ(helper->waitForExit(10000), 128 + SIGKILL);
    EXPECT_FALSE(hasRecord(true));
}

TEST_F(ManagedProcesses, AStaleRecordNeverSignalsAnotherProgram) {
    const auto other = startHelper(helperProgram(), "hang");
    const struct {
        qint64 pid;
        QString executable;
    } stale[] = {
        {other->processIdentifier(), "/usr/bin/true"}, // the number now runs another program
        {0, helperProgram()},
        {1, "/sbin/init"},
    };
    for (const auto &record : stale) {
        storeRecord(false, record.pid, record.executable);
        terminateRecordedLocalProcessForLocalA(false);
        EXPECT_FALSE(hasRecord(false)) << record.pid;
    }
    // The helper whose PID was in the first record is still running.
    EXPECT_TRUE(other->isRunning());
    other->kill();
    other->waitForExit();
}

TEST_F(ManagedProcesses, AHelperStopsOnSIGTERMEvenWhenThisProgramBlocksOrIgnoresIt) {
    qputenv("LX_ENGINE_A_PORT", QByteArray::number(fakes::unusedLoopbackPort()));
    sigset_t terminate, previousMask;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    // SIGTERM is blocked and ignored in this process while the helper starts; both settings pass
    // to a child, so the helper has to reset them to stop on SIGTERM.
    pthread_sigmask(SIG_BLOCK, &terminate, &previousMask);
    const auto previousAction = std::signal(SIGTERM, SIG_IGN);
    const auto helper = startHelper(helperProgram(), "serve");
    // Both settings are restored right after the start so the rest of the test program is not left
    // ignoring SIGTERM.
    std::signal(SIGTERM, previousAction);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    qunsetenv("LX_ENGINE_A_PORT");

    helper->terminate();
    // The helper dies by SIGTERM, showing it undid the inherited block and ignore.
    EXPECT_EQ(helper->waitForExit(10000), 128 + SIGTERM);
}

TEST_F(ManagedProcesses, ClearingLeavesTheRecordOfALaterHelper) {
    storeRecord(true, 600, "/x");
    // Clearing with PID 500 leaves a record of 600, since that record belongs to a later helper;
    // 600 clears it.
    clearManagedLocalProcessRecordForLocalA(true, 500);
    EXPECT_TRUE(hasRecord(true));
    clearManagedLocalProcessRecordForLocalA(true, 600);
    EXPECT_FALSE(hasRecord(true));
    storeRecord(true, 600, "/x");
    // Clearing with PID 1 removes the record even though it holds 600.
    clearManagedLocalProcessRecordForLocalA(true, 1);
    EXPECT_FALSE(hasRecord(true));
}

TEST_F(ManagedProcesses, ExecutableMatchingFollowsTheRunningProgram) {
    const auto helper = startHelper(helperProgram(), "hang");
    const pid_t pid = helper->processIdentifier();
    EXPECT_TRUE(LXProcessMatchesExecutable(pid, helperProgram()));
    // A path with "/./" in it still matches, so matching compares the normalised path, not the raw
    // string.
    EXPECT_TRUE(LXProcessMatchesExecutable(pid, QFileInfo(helperProgram()).absolutePath() + "/./" +
                                                    QFileInfo(helperProgram()).fileName()));
    EXPECT_FALSE(LXProcessMatchesExecutable(pid, "/usr/bin/true"));
    EXPECT_FALSE(LXProcessMatchesExecutable(pid, ""));
    EXPECT_FALSE(LXProcessMatchesExecutable(1, helperProgram()));
    // Once the helper has exited and been reaped, its old PID no longer matches.
    helper->kill();
    helper->waitForExit();
    EXPECT_FALSE(LXProcessMatchesExecutable(pid, helperProgram()));
}

// A helper installed as a symbolic link (a packaged engine often is) runs under the name
// the link points to: its record names that, so it is vouched for and can be stopped.
TEST_F(ManagedProcesses, AHelperStartedThroughASymbolicLinkIsRecognisedAndStopped) {
    const QString link = QDir(testsupport::homeDirectory()).filePath("links/engine-a");
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_TRUE(QFile::link(helperProgram(), link));
    const quint16 port = fakes::unusedLoopbackPort();
    qputenv("LX_ENGINE_A_PORT", QByteArray::number(port));
    const auto helper = startHelper(link, "serve");
    qunsetenv("LX_ENGINE_A_PORT");
    // The record stores the link's target, which is the path the running process reports, not the
    // link.
    recordManagedLocalProcess(helper, true);
    EXPECT_EQ(platform::Defaults::standard().string("managedLocalAProcessExecutable"), helperProgram());
    // The listener may not be up when the start returns, so the test waits for it before checking
    // ownership.
    ASSERT_TRUE(runUntil(
        [&] { return platform::loopbackListenerBelongsToProcess(port, helper->processIdentifier()); },
        10000));
    // Ownership is confirmed by the listener's process matching the recorded helper.
    EXPECT_TRUE(LXLocalListenerIsManagedHelper(true, port));

    terminateRecordedLocalProcessForLocalA(true);
    EXPECT_EQ(helper->waitForExit(10000), 128 + SIGTERM);
    EXPECT_FALSE(hasRecord(true));
}

TEST_F(ManagedProcesses, OnlyTheHelpersOwnListenerIsVouchedFor) {
    const quint16 port = fakes::unusedLoopbackPort();
    qputenv("LX_ENGINE_A_PORT", QByteArray::number(port));
    const auto helper = startHelper(helperProgram(), "serve");
    qunsetenv("LX_ENGINE_A_PORT");
    ASSERT_TRUE(runUntil(
        [&] { return platform::loopbackListenerBelongsToProcess(port, helper->processIdentifier()); },
        10000));
    // The port belongs to the helper, not to this test program, nor does the helper own a port it
    // never opened.
    EXPECT_FALSE(platform::loopbackListenerBelongsToProcess(port, getpid()));
    storeRecord(true, helper->processIdentifier(), helperProgram());
    EXPECT_TRUE(LXLocalListenerIsManagedHelper(true, port));
    // The same listener is not vouched for as engine B's helper when engine B has no record.
    EXPECT_FALSE(LXLocalListenerIsManagedHelper(false, port)) << "no engine-B record";
    EXPECT_FALSE(
        platform::loopbackListenerBelongsToProcess(fakes::unusedLoopbackPort(), helper->processIdentifier()));
    helper->kill();
    helper->waitForExit();
}

TEST_F(ManagedProcesses, TheInstalledTransportsSendNothingToAnUnrecordedEngineA) {
    LXInstallLocalEngineTranscription();
    platform::Error error;
    // Without an engine-A record, the listener check rejects with 409 before anything is sent.
    EXPECT_FALSE(LXCurrentTranscriptionTransports().localEngineAListenerCheck(&error));
    EXPECT_EQ(error.domain, "Brindlecove");
    EXPECT_EQ(error.code, 409);
    EXPECT_EQ(error.message, "检测到未由 Brindlecove 管理的 本地转写渠道 A服务，请先退出该遗留进程。");
    // The installed transports are reset so later tests start from the defaults.
    LXResetTranscriptionTransports();
}

TEST_F(ManagedProcesses, AHungToolIsStoppedAtItsTimeLimitAndLeavesNoFiles) {
    qputenv("FAKE_ENGINE_MODE", "hang");
    platform::Error error;
    const auto before = std::chrono::steady_clock::now();
    // A 300 ms limit on a helper that never exits makes the runner stop it.
    EXPECT_FALSE(LXRunLocalTask(helperProgram(), {"-of", "x"}, {}, 300, &error));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
    EXPECT_EQ(error.domain, "BrindlecoveEngineB");
    EXPECT_EQ(error.code, 408);
    // The message gives the limit in whole seconds, so 300 ms shows as 1 second.
    EXPECT_EQ(error.message, "fake_engine_helper 运行超时（超过 1 秒仍未结束），已被停止。");
    // On a busy machine the limit may pass before the tool has even written its record, so
    // what is looked for is any child of this program still running it.
    EXPECT_TRUE(childrenRunning(helperProgram()).isEmpty()) << "the hung tool still runs";
    // No temporary file is left behind after the stop.
    EXPECT_TRUE(QDir(platform::privateTemporaryRoot()).entryList(QDir::Files).isEmpty());
}

TEST_F(ManagedProcesses, ToolTimeLimitGrowsWithTheAudio) {
    // The limit is 120 s plus 10 s per second of audio, with zero or negative lengths getting the
    // base: 1.5 s gives 120000 + 15000 = 135000 ms, and 60 s gives 120000 + 600000 = 720000 ms.
    const std::pair<double, int> cases[] = {{0, 120000}, {-5, 120000}, {1.5, 135000}, {60, 720000}};
    for (const auto &[seconds, limit] : cases)
        EXPECT_EQ(LXLocalTaskTimeLimitMilliseconds(seconds), limit) << seconds;
}

} // namespace
