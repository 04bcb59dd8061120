/*
 * Starts a program with posix_spawn and returns a handle that shares its State with a detached
 * watcher thread, so the state lives as long as either of them. The watcher waits for the end
 * without reaping, then reaps under the State's mutex, records the exit status, wakes waitForExit
 * and runs the termination handler outside the lock. terminate() and kill() signal under the same
 * mutex and only while the program is unreaped, so the number they signal still belongs to this
 * program.
 */
#include "platform/ChildProcess.h"

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace platform {

// Shared by the handle and the watcher thread. status, reaped and handler are read and written
// only under mutex; pid and executable are set before the watcher starts and never change.
struct ChildProcess::State {
    pid_t pid = 0;
    QString executable;
    mutable std::mutex mutex;
    std::condition_variable ended;
    bool reaped = false;
    int status = 0;
    std::function<void(int)> handler;
};

namespace {

// Turns a wait status into the reported exit status: an exit code as is, a signal as 128 plus its
// number (SIGKILL, 9, gives 137), anything else -1.
int exitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

// Observes the end without reaping, so that the number stays ours until the state says it
// is gone; signals are sent under the same lock.
void watch(const std::shared_ptr<ChildProcess::State> &state) {
    siginfo_t info{};
    // WNOWAIT leaves the ended program unreaped, so its number cannot be reused before the lock
    // below is held; EINTR restarts the wait.
    while (waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::function<void(int)> handler;
    int status = 0;
    {
        // Reaping, marking reaped and taking the handler happen in one locked step.
        // setTerminationHandler therefore either stores a handler that is taken here, or sees
        // reaped and calls the handler itself, so the handler runs once either way.
        std::lock_guard lock(state->mutex);
        int waitStatus = 0;
        while (waitpid(state->pid, &waitStatus, 0) < 0 && errno == EINTR) {
        }
        state->status = exitStatusOf(waitStatus);
        state->reaped = true;
        status = state->status;
        handler = std::move(state->handler);
        state->handler = nullptr;
    }
    // Waiters are woken and the handler runs only after the lock is released, so a handler may
    // call back into the handle without deadlocking on the non-recursive mutex.
    state->ended.notify_all();
    if (handler)
        handler(status);
}

// Builds the null-terminated char* array that posix_spawn expects. The pointers are collected only
// after storage stops growing, and the object must outlive the spawn call.
struct CStrings {
    std::vector<QByteArray> storage;
    std::vector<char *> pointers;
    explicit CStrings(const QStringList &values) {
        for (const QString &value : values)
            storage.push_back(value.toLocal8Bit());
        for (QByteArray &value : storage)
            pointers.push_back(value.data());
        pointers.push_back(nullptr);
    }
};

// Queues an open of path (the null device when empty) onto target in the child. There is no
// O_CREAT, so the file must already exist and the mode argument goes unused; O_NOFOLLOW makes the
// open fail when the last component is a symbolic link.
bool addOutput(posix_spawn_file_actions_t &actions, int target, const QString &path, Error *error) {
    const QByteArray file = path.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(path);
    const int result =
        posix_spawn_file_actions_addopen(&actions, target, file.constData(), O_WRONLY | O_NOFOLLOW, 0);
    if (result != 0)
        setError(error, posixError(result));
    return result == 0;
}

} // namespace

std::shared_ptr<ChildProcess> ChildProcess::start(const Options &options, Error *error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray folder = QFile::encodeName(options.workingDirectory);
    // File actions run in the order they are added, so the outputs are opened before the directory
    // change, and relative output paths resolve against this process's working directory.
    bool prepared = addOutput(actions, STDOUT_FILENO, options.standardOutputPath, error) &&
                    addOutput(actions, STDERR_FILENO, options.standardErrorPath, error);
    if (prepared && !folder.isEmpty()) {
        const int result = posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
        if (result != 0)
            setError(error, posixError(result));
        prepared = result == 0;
    }
    // Nothing else owns the actions object on this path, so it is destroyed here before returning.
    if (!prepared) {
        posix_spawn_file_actions_destroy(&actions);
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(options.executable);
    // argv[0] is the executable path itself, followed by the arguments.
    CStrings argv(QStringList{options.executable} + options.arguments);
    std::optional<CStrings> envp;
    if (options.environment)
        envp.emplace(*options.environment);
    // The program starts with no signal blocked and the stopping signals at their defaults,
    // whatever this process blocks or ignores, so that terminate() always reaches it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawn, unlike posix_spawnp, uses the path as given without searching PATH. Without an
    // explicit environment the child gets this process's environ.
    const int result = posix_spawn(&pid, path.constData(), &actions, &attributes, argv.pointers.data(),
                                   envp ? envp->pointers.data() : environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        setError(error, posixError(result));
        return nullptr;
    }
    // The watcher starts only after a successful spawn, and it holds its own reference to the
    // state.
    auto state = std::make_shared<State>();
    state->pid = pid;
    state->executable = options.executable;
    std::thread([state] { watch(state); }).detach();
    // The constructor is private, so the handle is built with new rather than make_shared.
    return std::shared_ptr<ChildProcess>(new ChildProcess(state));
}

ChildProcess::ChildProcess(std::shared_ptr<State> state) : state_(std::move(state)) {}

ChildProcess::~ChildProcess() = default;

pid_t ChildProcess::processIdentifier() const {
    return state_->pid;
}

QString ChildProcess::executable() const {
    return state_->executable;
}

bool ChildProcess::isRunning() const {
    std::lock_guard lock(state_->mutex);
    // True until the watcher has reaped the program, which can be slightly later than the moment
    // it exited.
    return !state_->reaped;
}

void ChildProcess::terminate() {
    // The check and the signal share the lock the watcher reaps under, so no signal goes out once
    // the number may have been reused.
    std::lock_guard lock(state_->mutex);
    if (!state_->reaped)
        ::kill(state_->pid, SIGTERM);
}

void ChildProcess::kill() {
    std::lock_guard lock(state_->mutex);
    if (!state_->reaped)
        ::kill(state_->pid, SIGKILL);
}

std::optional<int> ChildProcess::waitForExit(int milliseconds) {
    std::unique_lock lock(state_->mutex);
    // With a predicate, wait_for returns at once when reaped is already set. With 0 milliseconds
    // this becomes a non-blocking poll that returns the status or nullopt.
    const auto done = [this] { return state_->reaped; };
    if (milliseconds < 0)
        state_->ended.wait(lock, done);
    else if (!state_->ended.wait_for(lock, std::chrono::milliseconds(milliseconds), done))
        return std::nullopt;
    return state_->status;
}

// A second call before the end replaces the first handler. When the program has already ended, the
// lock is dropped before the handler runs on the calling thread, and an empty handler is ignored.
void ChildProcess::setTerminationHandler(std::function<void(int)> handler) {
    std::unique_lock lock(state_->mutex);
    if (!state_->reaped) {
        state_->handler = std::move(handler);
        return;
    }
    const int status = state_->status;
    lock.unlock();
    if (handler)
        handler(status);
}

} // namespace platform
