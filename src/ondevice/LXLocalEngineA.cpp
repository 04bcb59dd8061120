/*
 * Starts and watches engine A's helper process and reports whether its local server is up.
 * ensureLocalAServiceWithCompletion probes /health and accepts a healthy listener only if it
 * belongs to the helper this object launched. Otherwise it joins a start already under way, or
 * launches the helper from the bundled files, falling back to the development tree. Probes run on
 * the utility queue and their results come back on the main queue, where task_ and the starting,
 * ready and startFailed flags change; each change through setFlags sends a notification. A
 * termination handler drops task_ when the helper exits, and stopManagedLocalAService ends the
 * helper and resets every flag.
 */
#include "ondevice/LXLocalEngineA.h"

#include "ondevice/LXManagedLocalProcesses.h"
#include "platform/Http.h"
#include "platform/Paths.h"
#include "platform/ProcessInspection.h"
#include "platform/Queues.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcessEnvironment>

#include <mutex>

namespace {

// Each probe waits at most 0.7 s.
constexpr double kHealthTimeoutSeconds = 0.7;
constexpr int kPollDelayMilliseconds = 150;
// Attempts 0 to 30 make 31 probes. The 30 pauses of 150 ms add up to 4.5 s, plus up to 0.7 s per
// probe, so about 26 s at worst.
constexpr int kLastAttempt = 30;

// The development tree's model folder, kept encoded like the program's other
// development-only names.
const char *const kDevelopmentModelFolder = "ZW5naW5lLWEtcHJpbWFyeQ==";

std::mutex runtimeModeMutex;
// Read by LXLocalALastRuntimeMode on any thread and written after a healthy probe, always under
// runtimeModeMutex.
QString runtimeMode;

platform::Error engineError(qint64 code, const QString &message) {
    return platform::Error(QStringLiteral("Brindlecove"), code, message);
}

const QString kStartFailed = QStringLiteral("本地转写渠道 A服务启动失败。请确认 App 内置资源完整。");

} // namespace

QString LXLocalALastRuntimeMode() {
    std::lock_guard lock(runtimeModeMutex);
    return runtimeMode;
}

LXLocalEngineA::LXLocalEngineA(quint16 port, QObject *parent) : QObject(parent), port_(port) {}

LXLocalEngineA::~LXLocalEngineA() = default;

QString LXLocalEngineA::localAProjectRootURL() const {
    return platform::installedDataDirectory();
}

QString LXLocalEngineA::bundledLocalARootURL() const {
    return platform::installedDataDirectory() + QStringLiteral("/EngineA");
}

QString LXLocalEngineA::bundledLocalAModelDirectoryURL() const {
    return bundledLocalARootURL() + QStringLiteral("/models/primary");
}

QString LXLocalEngineA::projectLocalAModelDirectoryURL() const {
    return localAProjectRootURL() + QStringLiteral("/models/") +
           LXDecodedRuntimeString(QString::fromLatin1(kDevelopmentModelFolder));
}

QString LXLocalEngineA::bundledLocalAHelperURL() const {
    return bundledLocalARootURL() + QStringLiteral("/engine-a");
}

QString LXLocalEngineA::projectLocalAHelperURL() const {
    return localAProjectRootURL() + QStringLiteral("/bin/engine-a");
}

// An empty path counts as missing.
bool LXLocalEngineA::fileExistsAtURL(const QString &path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

// Needs an executable helper file plus the model, the vocabulary and both libraries; if any item
// is missing, launch uses the development tree.
bool LXLocalEngineA::bundledLocalARuntimeIsAvailable() const {
    const QFileInfo helper(bundledLocalAHelperURL());
    const QString root = bundledLocalARootURL();
    return helper.isFile() && helper.isExecutable() &&
           fileExistsAtURL(bundledLocalAModelDirectoryURL() + QStringLiteral("/asset.int8.onnx")) &&
           fileExistsAtURL(bundledLocalAModelDirectoryURL() + QStringLiteral("/vocab.dat")) &&
           fileExistsAtURL(root + QStringLiteral("/lib/engine-a-core.so")) &&
           fileExistsAtURL(root + QStringLiteral("/lib/engine-a-runtime.so"));
}

QStringList LXLocalEngineA::helperEnvironment(const QStringList &inherited, const QString &libraryFolder,
                                              const QString &modelFile, const QString &vocabularyFile) const {
    QProcessEnvironment environment;
    // Entries without "=", or starting with "=", are skipped. The first "=" splits name from
    // value, so "A=b=c" gives A the value "b=c".
    for (const QString &entry : inherited) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0)
            environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    // An inherited variable that is set but empty also falls back to the default.
    const auto inheritedOr = [&environment](const QString &name, const QString &fallback) {
        const QString value = environment.value(name);
        return value.isEmpty() ? fallback : value;
    };
    const QString libraries = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
    // The helper's library folder goes first, so an inherited "/usr/lib" becomes the library
    // folder, ":", then "/usr/lib".
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                       libraries.isEmpty() ? libraryFolder : libraryFolder + QLatin1Char(':') + libraries);
    // Model, vocabulary, host and port always replace inherited values; the tuning variables keep
    // a non-empty inherited value.
    environment.insert(QStringLiteral("LX_ENGINE_A_MODEL"), modelFile);
    environment.insert(QStringLiteral("LX_ENGINE_A_VOCAB"), vocabularyFile);
    environment.insert(QStringLiteral("LX_ENGINE_A_LANGUAGE"),
                       inheritedOr(QStringLiteral("LX_ENGINE_A_LANGUAGE"), QStringLiteral("auto")));
    environment.insert(QStringLiteral("LX_ENGINE_A_ITN"),
                       inheritedOr(QStringLiteral("LX_ENGINE_A_ITN"), QStringLiteral("1")));
    environment.insert(QStringLiteral("LX_ENGINE_A_CHUNK_SECONDS"),
                       inheritedOr(QStringLiteral("LX_ENGINE_A_CHUNK_SECONDS"), QStringLiteral("25")));
    environment.insert(QStringLiteral("LX_ENGINE_A_THREADS"),
                       inheritedOr(QStringLiteral("LX_ENGINE_A_THREADS"), QStringLiteral("4")));
    environment.insert(QStringLiteral("LX_ENGINE_A_BACKEND"),
                       inheritedOr(QStringLiteral("LX_ENGINE_A_BACKEND"), QStringLiteral("coreml")));
    environment.insert(QStringLiteral("LX_ENGINE_A_HOST"), QStringLiteral("127.0.0.1"));
    environment.insert(QStringLiteral("LX_ENGINE_A_PORT"), QString::number(port_));
    return environment.toStringList();
}

bool LXLocalEngineA::taskRunning() const {
    return task_ && task_->isRunning();
}

void LXLocalEngineA::setFlags(bool starting, bool ready, bool startFailed) {
    starting_ = starting;
    ready_ = ready;
    startFailed_ = startFailed;
    notifyLocalRuntimeStateChanged();
}

// Sends the request off the main queue and calls completion back on the main queue. The callback
// runs only while this object still exists.
void LXLocalEngineA::checkLocalAHealth(std::function<void(bool)> completion) {
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/health").arg(port_));
    QPointer<LXLocalEngineA> self(this);
    platform::WorkQueue::utility().async([url, self, completion = std::move(completion)] {
        platform::http::Request request;
        request.url = url;
        request.timeoutSeconds = kHealthTimeoutSeconds;
        // Whatever holds the port answers, before it is known to be our helper.
        request.maxReplyBytes = platform::http::kProbeMaxReplyBytes;
        request.cancelToken = nullptr;
        const auto response = platform::http::send(request, {});
        // Only status 200 counts; any other code or a failed request is unhealthy.
        const bool healthy = response && response->statusCode == 200;
        platform::MainQueue::async([self, healthy, completion] {
            if (!self)
                return;
            if (healthy) {
                std::lock_guard lock(runtimeModeMutex);
                // Set for any healthy listener, before ensureLocalAServiceWithCompletion checks
                // that the listener is ours.
                runtimeMode = QStringLiteral("原生 helper · CoreML");
            }
            if (completion)
                completion(healthy);
        });
    });
}

void LXLocalEngineA::ensureLocalAServiceWithCompletion(Completion completion) {
    // Cases are taken in order: a healthy port, then a start in progress, then a running helper
    // that is not answering yet, and only then a new launch.
    checkLocalAHealth([this, completion = std::move(completion)](bool healthy) {
        if (healthy) {
            // Audio goes only to the helper this program launched, never to whatever else
            // may have taken the port.
            if (taskRunning() &&
                platform::loopbackListenerBelongsToProcess(port_, task_->processIdentifier())) {
                // Keeps starting_ as it was and clears startFailed.
                setFlags(starting_, true, false);
                completion(true, {});
                return;
            }
            // A port answered by anything else marks the start failed and leaves the other process
            // alone.
            setFlags(starting_, false, true);
            completion(
                false,
                engineError(409,
                            QStringLiteral(
                                "检测到未由 Brindlecove 管理的 本地转写渠道 A服务，请先退出该遗留进程。")));
            return;
        }
        if (starting_) {
            // Another caller's start is already polling; this caller starts its own poll with its
            // own completion.
            waitForLocalAAttempt(0, completion);
            return;
        }
        if (taskRunning()) {
            setFlags(true, false, false);
            waitForLocalAAttempt(0, completion);
            return;
        }
        launch(completion);
    });
}

void LXLocalEngineA::launch(Completion completion) {
    // Bundled layout first. The development tree uses other names (model.int8.onnx, tokens.txt,
    // bin/lib) and does not check its libraries.
    QString root = bundledLocalARootURL();
    QString helper = bundledLocalAHelperURL();
    QString libraries = root + QStringLiteral("/lib");
    QString model = bundledLocalAModelDirectoryURL() + QStringLiteral("/asset.int8.onnx");
    QString vocabulary = bundledLocalAModelDirectoryURL() + QStringLiteral("/vocab.dat");
    if (!bundledLocalARuntimeIsAvailable()) {
        root = localAProjectRootURL();
        helper = projectLocalAHelperURL();
        libraries = root + QStringLiteral("/bin/lib");
        model = projectLocalAModelDirectoryURL() + QStringLiteral("/model.int8.onnx");
        vocabulary = projectLocalAModelDirectoryURL() + QStringLiteral("/tokens.txt");
        const QFileInfo info(helper);
        if (!info.isFile() || !info.isExecutable() || !fileExistsAtURL(model) ||
            !fileExistsAtURL(vocabulary)) {
            completion(false,
                       engineError(1, QStringLiteral("未找到 本地转写渠道 A组件或模型资源：%1").arg(helper)));
            return;
        }
    }
    platform::ChildProcess::Options options;
    options.executable = helper;
    options.workingDirectory = root;
    options.environment = helperEnvironment(QProcessEnvironment::systemEnvironment().toStringList(),
                                            libraries, model, vocabulary);
    // Marked as starting before the spawn. If the spawn fails, ready_ is kept and startFailed is
    // set.
    setFlags(true, false, false);
    platform::Error launchError;
    const auto process = platform::ChildProcess::start(options, &launchError);
    if (!process) {
        setFlags(false, ready_, true);
        completion(false, launchError);
        return;
    }
    task_ = process;
    recordManagedLocalProcess(process, true);
    QPointer<LXLocalEngineA> self(this);
    // A weak pointer keeps the handler from holding the process alive.
    std::weak_ptr<platform::ChildProcess> ended = process;
    // The work moves to the main queue, where task_ changes. The managed record is cleared by pid
    // even when this object is gone.
    process->setTerminationHandler([self, ended, pid = process->processIdentifier()](int) {
        platform::MainQueue::async([self, ended, pid] {
            clearManagedLocalProcessRecordForLocalA(true, pid);
            if (!self)
                return;
            const auto process = ended.lock();
            // Only the helper still held clears task_; a newer helper started since then is left
            // alone.
            if (process && self->task_ == process) {
                self->task_ = nullptr;
                self->setFlags(false, false, true);
            }
        });
    });
    waitForLocalAAttempt(0, completion);
}

void LXLocalEngineA::waitForLocalAAttempt(int attempt, Completion completion) {
    checkLocalAHealth([this, attempt, completion = std::move(completion)](bool healthy) {
        if (healthy) {
            setFlags(false, true, false);
            completion(true, {});
            return;
        }
        // Polling goes on while no task is held (a start joined from elsewhere) or the helper
        // still runs. An exited helper stops polling at once.
        if (attempt < kLastAttempt && (!task_ || task_->isRunning())) {
            QPointer<LXLocalEngineA> self(this);
            platform::MainQueue::afterDelay(kPollDelayMilliseconds, [self, attempt, completion] {
                if (self)
                    self->waitForLocalAAttempt(attempt + 1, completion);
            });
            return;
        }
        // A helper that has already exited is not ours to watch any more, even if the news of
        // its end has not reached the main queue yet: callers see no task once the start failed.
        if (task_ && !task_->isRunning())
            task_ = nullptr;
        setFlags(false, false, true);
        // After 31 failed probes, or once the helper has exited, the start counts as failed with
        // code 1.
        completion(false, engineError(1, kStartFailed));
    });
}

void LXLocalEngineA::stopManagedLocalAService() {
    // task_ is cleared before terminating, so the late termination handler finds a different task
    // and leaves the flags alone.
    const auto process = task_;
    const qint64 pid = process ? process->processIdentifier() : 0;
    task_ = nullptr;
    starting_ = ready_ = startFailed_ = false;
    if (process && process->isRunning())
        process->terminate();
    // With no helper held, the pid is 0.
    clearManagedLocalProcessRecordForLocalA(true, pid);
    notifyLocalRuntimeStateChanged();
}
