/*
 * Tests the single-instance lock and the activation listener, both inside this process and against
 * the helper program started through QProcess. Holder runs the helper in "hold" mode and reads its
 * output lines to learn when it holds the lock, listens and was activated. RawCaller opens a bare
 * non-blocking Unix stream socket to play callers that send only what a test makes them send.
 * activateFromAnotherProcess runs the helper in "activate" mode while this thread's events keep
 * running, so a listener created here can answer it. The lock, its folder and the socket all
 * derive from testsupport::homeDirectory().
 */
#include "app/LXInstanceActivationServer.h"
#include "app/LXInstanceLock.h"

#include "platform/Log.h"
#include "support/TestEnvironment.h"
#include "support/TimeLimits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// User and group id that the root-only tests give a file to, or switch a forked child to, so that
// it belongs to a user other than the test.
constexpr uid_t kNobody = 65534;
// Generous: only a broken build ever waits this long.
constexpr int kProcessWaitMs = 30000;

QString lockFolder() {
    return testsupport::homeDirectory() + QStringLiteral("/data/Brindlecove");
}

QString lockPath() {
    return lockFolder() + QStringLiteral("/instance.lock");
}

QString socketPath() {
    return testsupport::homeDirectory() + QStringLiteral("/runtime/instance.socket");
}

// Uses lstat, so a symbolic link reports its own mode rather than its target's. Masking with 07777
// keeps the permission, setuid, setgid and sticky bits and drops the file type, e.g. 0100600 for a
// plain file becomes 0600.
mode_t modeOf(const QString &path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// A missing or unreadable file reads as an empty array, so a comparison with expected content
// fails instead of throwing.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Expected lock file content for this process: its pid in decimal and one newline, e.g. "12345\n".
QByteArray ownPidLine() {
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n';
}

// Runs this thread's events, so that a listener here can answer, until `done` holds.
void runEventsUntil(const std::function<bool()> &done) {
    // The predicate is polled every 10 ms by a timer. There is no time limit here, so `done`
    // itself must end the wait, as the elapsed-time check in the idle-caller test does.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(10);
    loop.exec();
}

// Another instance: holds the lock and answers activation requests in its own process.
class Holder {
public:
    // Starts the helper without waiting for it; nextLine() is how a test learns it has taken the
    // lock and is listening.
    Holder() {
        process_.setProgram(QStringLiteral(BRINDLECOVE_INSTANCE_LOCK_HOLDER));
        process_.setArguments({QStringLiteral("hold"), lockPath(), socketPath()});
        process_.start();
    }
    ~Holder() {
        // Kills the helper, so it gets no chance to release anything, then waits so that the next
        // test does not race a holder that is still running.
        process_.kill();
        process_.waitForFinished(kProcessWaitMs);
    }
    // Blocks until a whole line is buffered. It returns an empty array if nothing arrives within
    // kProcessWaitMs, so a helper that hangs fails the comparison instead of hanging the test.
    QByteArray nextLine() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(kProcessWaitMs))
                return {};
        return process_.readLine().trimmed();
    }
    void crash() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(kProcessWaitMs);
    }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
};

// A raw caller of the activation socket, which says only what the test makes it say.
class RawCaller {
public:
    explicit RawCaller(const QString &path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // Any connect failure closes the socket and leaves fd_ at -1, which connected() reports.
        // The socket stays non-blocking, so send() and hungUp() never wait.
        if (::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawCaller() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    void send(const QByteArray &bytes) const {
        (void)::send(fd_, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
    }
    // The listener hung up (end of stream or reset), without a byte of answer.
    bool hungUp() const {
        char byte;
        // Peeks one byte without consuming it. A count of 0 is end of stream, and an error other
        // than would-block is a reset. A waiting byte, or nothing yet, both count as still
        // connected.
        const ssize_t count = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    int fd_ = -1;
};

bool activateFromAnotherProcess() {
    QProcess client;
    client.start(QStringLiteral(BRINDLECOVE_INSTANCE_LOCK_HOLDER),
                 {QStringLiteral("activate"), socketPath()});
    // Runs events instead of calling waitForFinished, because the listener under test may live on
    // this thread and could not answer otherwise.
    runEventsUntil([&] { return client.state() == QProcess::NotRunning; });
    // A crash or a non-zero exit counts as no answer; the helper exits with 1 when
    // requestActivation fails.
    return client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
}

} // namespace

TEST(InstanceLock, acquires_protects_and_records_the_holder) {
    ASSERT_TRUE(QDir().mkpath(lockFolder()));
    // Starts from 0755, so the 0700 check below proves that tryAcquire tightened the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(lockFolder()).constData(), 0755), 0);

    LXInstanceLock lock(lockPath());
    platform::Error error;
    ASSERT_TRUE(lock.tryAcquire(&error)) << error.description().toStdString();
    EXPECT_TRUE(lock.isAcquired());
    EXPECT_EQ(modeOf(lockFolder()), 0700u);
    EXPECT_EQ(modeOf(lockPath()), 0600u);
    EXPECT_EQ(contentOf(lockPath()), ownPidLine());
    // Acquiring again while the lock is already held succeeds rather than refusing.
    EXPECT_TRUE(lock.tryAcquire(&error));

    lock.release();
    // A second release must be a no-op.
    lock.release();
    EXPECT_FALSE(lock.isAcquired());
    // Release leaves the file in place; only the hold is given up.
    EXPECT_TRUE(QFile::exists(lockPath()));
    EXPECT_TRUE(lock.tryAcquire(&error)) << "a released lock can be taken again";
}

TEST(InstanceLock, a_lock_file_that_is_not_ours_is_refused_and_left_alone) {
    ASSERT_TRUE(QDir().mkpath(lockFolder()));
    const QString elsewhere = testsupport::homeDirectory() + QStringLiteral("/elsewhere");
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("keep");
    target.close();

    struct Case {
        const char *name;
        std::function<void()> prepare;
        qint64 code;
        int underlyingErrno;
    };
    // A link is refused with ELOOP, the error of opening a final link without following it. A pipe
    // opens but fails the file-type check, with no errno. A folder fails to open with EISDIR.
    const Case cases[] = {
        {"symbolic link to another file", [&] { ASSERT_TRUE(QFile::link(elsewhere, lockPath())); },
         LXInstanceLockErrorOpen, ELOOP},
        {"a pipe in place of the file",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(lockPath()).constData(), 0600), 0); },
         LXInstanceLockErrorUnsafeFile, 0},
        {"a folder in place of the file", [&] { ASSERT_TRUE(QDir().mkpath(lockPath())); },
         LXInstanceLockErrorOpen, EISDIR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        LXInstanceLock lock(lockPath());
        platform::Error error;
        EXPECT_FALSE(lock.tryAcquire(&error));
        EXPECT_FALSE(lock.isAcquired());
        EXPECT_TRUE(error.is(LXInstanceLockErrorDomain, c.code)) << error.description().toStdString();
        if (c.underlyingErrno) {
            ASSERT_TRUE(error.underlying);
            EXPECT_EQ(error.underlying->code, c.underlyingErrno);
        }
        // The link's target must keep its content, which shows the lock never wrote through the
        // link.
        EXPECT_EQ(contentOf(elsewhere), "keep");
        // Both removals run every time, since a case may leave a file, link, pipe or folder at the
        // path, and the next case needs the path empty.
        QFile::remove(lockPath());
        QDir(lockPath()).removeRecursively();
    }
}

TEST(InstanceLock, a_lock_file_of_another_user_is_refused_unchanged) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    ASSERT_TRUE(QDir().mkpath(lockFolder()));
    QFile file(lockPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("4242\n");
    file.close();
    // A foreign owner and mode 0644: the refusal must leave owner, mode and content exactly as set
    // here, as checked after the attempt.
    ASSERT_EQ(::chmod(QFile::encodeName(lockPath()).constData(), 0644), 0);
    ASSERT_EQ(::chown(QFile::encodeName(lockPath()).constData(), kNobody, kNobody), 0);

    LXInstanceLock lock(lockPath());
    platform::Error error;
    EXPECT_FALSE(lock.tryAcquire(&error));
    EXPECT_TRUE(error.is(LXInstanceLockErrorDomain, LXInstanceLockErrorUnsafeFile));
    EXPECT_EQ(error.message, QStringLiteral("Brindlecove 单实例锁文件不安全或格式无效。"));
    EXPECT_EQ(QFileInfo(lockPath()).ownerId(), kNobody);
    EXPECT_EQ(modeOf(lockPath()), 0644u);
    EXPECT_EQ(contentOf(lockPath()), "4242\n");
}

TEST(InstanceLock, a_folder_that_cannot_be_created_is_reported_with_its_cause) {
    const QString blocker = testsupport::homeDirectory() + QStringLiteral("/data");
    // Clears whatever an earlier test left at the path, so that a plain file can take it and block
    // the creation of data/Brindlecove below it.
    QDir(blocker).removeRecursively();
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    LXInstanceLock lock(lockPath());
    platform::Error error;
    EXPECT_FALSE(lock.tryAcquire(&error));
    EXPECT_TRUE(error.is(LXInstanceLockErrorDomain, LXInstanceLockErrorCreateDirectory));
    EXPECT_EQ(error.message, QStringLiteral("无法创建 Brindlecove 单实例锁目录。"));
    EXPECT_TRUE(error.underlying);

    QStringList logged;
    // The observer is reset before any assertion, so a failed assertion cannot leave it capturing
    // lines from later tests.
    platform::setLogObserver([&](const QString &line) { logged << line; });
    LXInstanceLock::reportFailure(error);
    platform::setLogObserver({});
    ASSERT_EQ(logged.size(), 1);
    // The line must begin with the fixed prefix followed by the error's domain and code; the
    // message and cause after that are not checked.
    EXPECT_TRUE(
        logged[0].startsWith("Brindlecove instance lock failed: com.quolmar.brindlecove.instance-lock 1: "))
        << logged[0].toStdString();
}

TEST(InstanceLock, a_second_process_is_refused_and_brings_the_first_forward) {
    Holder first;
    // Waiting for "listening" guarantees that the lock is held and the pid written before this
    // process tries.
    ASSERT_EQ(first.nextLine(), "listening");
    EXPECT_EQ(contentOf(lockPath()), QByteArray::number(first.pid()) + '\n');

    LXInstanceLock second(lockPath());
    platform::Error error;
    EXPECT_FALSE(second.tryAcquire(&error));
    EXPECT_TRUE(error.is(LXInstanceLockErrorDomain, LXInstanceLockErrorAlreadyRunning));
    EXPECT_EQ(error.message, QStringLiteral("Brindlecove 已在运行。"));

    // This blocking call can be answered because the holder runs its own event loop in its own
    // process.
    EXPECT_TRUE(LXInstanceActivationServer::requestActivation(socketPath()));
    EXPECT_EQ(first.nextLine(), "activated");
    EXPECT_EQ(contentOf(lockPath()), QByteArray::number(first.pid()) + '\n') << "the first keeps its lock";
}

TEST(InstanceLock, a_crashed_holder_leaves_nothing_that_blocks_the_next_launch) {
    {
        Holder crashed;
        ASSERT_EQ(crashed.nextLine(), "listening");
        // The helper is killed without cleanup, so its socket file stays behind, as the next check
        // requires.
        crashed.crash();
    }
    // The stale socket file must still exist, so that a successful listen proves the listener
    // replaces a socket left by a dead holder.
    ASSERT_TRUE(QFile::exists(socketPath()));

    LXInstanceLock lock(lockPath());
    platform::Error error;
    ASSERT_TRUE(lock.tryAcquire(&error)) << error.description().toStdString();
    EXPECT_EQ(contentOf(lockPath()), ownPidLine());

    LXInstanceActivationServer server;
    ASSERT_TRUE(server.listen(socketPath(), &error)) << error.description().toStdString();
    int activations = 0;
    QObject::connect(&server, &LXInstanceActivationServer::activationRequested, [&] { ++activations; });
    EXPECT_TRUE(activateFromAnotherProcess());
    EXPECT_EQ(activations, 1);
}

TEST(InstanceLock, the_listener_leaves_a_path_that_is_not_its_socket_alone) {
    QFile file(socketPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    file.close();

    LXInstanceActivationServer server;
    platform::Error error;
    EXPECT_FALSE(server.listen(socketPath(), &error));
    // A regular file at the socket path is refused, not removed or overwritten.
    EXPECT_EQ(contentOf(socketPath()), "data");
    // Nothing listens at that path, so a request fails instead of waiting.
    EXPECT_FALSE(LXInstanceActivationServer::requestActivation(socketPath()));
}

TEST(InstanceLock, an_activation_request_from_another_user_is_refused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    // Open to everyone, so that only the peer check stands between the caller and the
    // listener.
    QTemporaryDir open(QDir::tempPath() + QStringLiteral("/brindlecove-peer-XXXXXX"));
    // World-writable and searchable, so the unprivileged child can reach the socket.
    ASSERT_EQ(::chmod(QFile::encodeName(open.path()).constData(), 0777), 0);
    const QString path = open.path() + QStringLiteral("/instance.socket");
    LXInstanceActivationServer server;
    ASSERT_TRUE(server.listen(path));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
    int activations = 0;
    QObject::connect(&server, &LXInstanceActivationServer::activationRequested, [&] { ++activations; });
    QStringList logged;
    platform::setLogObserver([&](const QString &line) { logged << line; });

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    // The child drops to kNobody and then connects. It exits 0 when the listener refused it, that
    // is, when it hung up or sent nothing; 1 when any byte came back; and 2 when it could not
    // switch user or connect.
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and _exit.
        char reply[16];
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // setgid must come before setuid, because once the user id is dropped the process can no
        // longer change its group.
        const bool connected = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
                               ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        if (!connected)
            ::_exit(2);
        // The listener may hang up before the request is written: that is the refusal too,
        // and must not end this process with SIGPIPE.
        (void)::send(fd, "activate\n", 9, MSG_NOSIGNAL);
        ::_exit(::read(fd, reply, sizeof reply) > 0 ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs. Polling from the event loop lets the
    // server here accept and refuse the child. An error result of -1 also ends the wait.
    runEventsUntil([&] { return ::waitpid(child, &status, WNOHANG) != 0; });
    platform::setLogObserver({});

    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not connect, 1: the listener answered";
    EXPECT_EQ(activations, 0);
    EXPECT_TRUE(logged.contains("Brindlecove activation request refused: the caller is another user"))
        << logged.join('\n').toStdString();
}

TEST(InstanceLock, a_caller_that_does_not_send_its_request_is_hung_up_on) {
    LXInstanceActivationServer server;
    ASSERT_TRUE(server.listen(socketPath()));
    int activations = 0;
    QObject::connect(&server, &LXInstanceActivationServer::activationRequested, [&] { ++activations; });

    // A complete line of the wrong kind, or 200 bytes without a line end, is refused at once.
    // Nothing, or "activate" without its newline, could still become a request, so the listener
    // drops them only at kIdleLimitMs.
    const struct {
        const char *name;
        QByteArray sends;
        bool atOnce; // else at the idle limit
    } cases[] = {
        {"nothing", "", false},
        {"the request without its line end", "activate", false},
        {"a request of another kind", "hello\n", true},
        {"a long line without an end", QByteArray(200, 'a'), true},
    };
    // Started before the first caller connects, so that no hang-up is timed shorter than it
    // was.
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<RawCaller>> callers;
    for (const auto &c : cases) {
        // All callers connect and send before any event runs, so that all of them start timing
        // together.
        callers.push_back(std::make_unique<RawCaller>(socketPath()));
        ASSERT_TRUE(callers.back()->connected()) << c.name;
        callers.back()->send(c.sends);
    }
    // A value of -1 marks a caller not yet seen to hang up; otherwise the value is the elapsed
    // milliseconds when it was first seen.
    std::vector<qint64> hungUpAfter(std::size(cases), -1);
    // Stops once every caller has hung up, or after four idle limits stretched by testsupport for
    // slow runs. A listener that never hangs up then fails the assertion below instead of hanging
    // the test.
    runEventsUntil([&] {
        bool all = true;
        for (size_t i = 0; i < callers.size(); ++i) {
            if (hungUpAfter[i] < 0 && callers[i]->hungUp())
                hungUpAfter[i] = clock.elapsed();
            all = all && hungUpAfter[i] >= 0;
        }
        return all ||
               clock.elapsed() > testsupport::stretchedMs(4 * LXInstanceActivationServer::kIdleLimitMs);
    });
    // Qt times a wait of two seconds or more coarsely, up to 5 % early: no idle caller is hung
    // up sooner, and one refused at once must be gone before that.
    const qint64 idleLimitAtTheEarliest = LXInstanceActivationServer::kIdleLimitMs * 95 / 100;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_GE(hungUpAfter[i], 0) << "still connected";
        if (cases[i].atOnce)
            EXPECT_LT(hungUpAfter[i], idleLimitAtTheEarliest);
        else
            EXPECT_GE(hungUpAfter[i], idleLimitAtTheEarliest);
    }
    EXPECT_EQ(activations, 0);
    // The server itself must have dropped every connection, not only left each caller seeing a
    // hang-up.
    EXPECT_EQ(server.openConnectionCount(), 0);
}

TEST(InstanceLock, idle_callers_past_the_cap_make_room_and_a_launch_still_gets_through) {
    LXInstanceActivationServer server;
    ASSERT_TRUE(server.listen(socketPath()));
    int activations = 0;
    QObject::connect(&server, &LXInstanceActivationServer::activationRequested, [&] { ++activations; });

    constexpr qsizetype kBeyond = 3;
    std::vector<std::unique_ptr<RawCaller>> idle;
    // kConnectionCap + kBeyond callers. The count never rises above the cap, and the checks below
    // expect the first kBeyond callers, the oldest, to be the ones hung up.
    for (qsizetype i = 0; i < LXInstanceActivationServer::kConnectionCap + kBeyond; ++i) {
        idle.push_back(std::make_unique<RawCaller>(socketPath()));
        ASSERT_TRUE(idle.back()->connected());
        // One at a time, so that "oldest" means the order they connected in.
        runEventsUntil([&] {
            return server.openConnectionCount() ==
                   std::min(i + 1, LXInstanceActivationServer::kConnectionCap);
        });
    }
    EXPECT_EQ(server.openConnectionCount(), LXInstanceActivationServer::kConnectionCap);
    // Caller i has hung up exactly when i < kBeyond. For example, with a cap of 8, callers 0 to 2
    // are closed and callers 3 to 10 are still open.
    for (size_t i = 0; i < idle.size(); ++i)
        EXPECT_EQ(idle[i]->hungUp(), qsizetype(i) < kBeyond) << "caller " << i;

    // The cap is full of idle callers: a launch still gets its answer.
    EXPECT_TRUE(activateFromAnotherProcess());
    // The activation is counted although every slot was taken by an idle caller.
    EXPECT_EQ(activations, 1);

    // No limit of its own: the server's idle limit must close the rest.
    runEventsUntil([&] { return server.openConnectionCount() == 0; });
    for (const auto &caller : idle)
        EXPECT_TRUE(caller->hungUp());
    // Once the idle callers are gone, activation still works.
    EXPECT_TRUE(activateFromAnotherProcess());
    EXPECT_EQ(activations, 2);
}
