/*
 * Starts, watches and stops engine B's resident server, and falls back to compatibility mode when
 * the server cannot serve. An ensure call looks up the model and voice-activity files, stops a
 * server launched for another model, then probes health off the main thread and continues on it: a
 * healthy answer must come from the process this object launched, otherwise it joins a start in
 * progress, polls a running task, or launches the server. Polling repeats every 250 ms until the
 * server answers, the task ends or the last attempt is reached. The flags starting_, ready_,
 * startFailed_ and modelPath_ are shared by every path, and each change posts a runtime-state
 * notification.
 */
#include "ondevice/LXLocalEngineB.h"

#include "ondevice/LXLocalBFiles.h"
#include "ondevice/LXManagedLocalProcesses.h"
#include "platform/Queues.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// Pause between health probes; with attempts 0 through 80 that is 81 probes and 80 pauses, so at
// least 20 s of waiting before giving up.
constexpr int kPollDelayMilliseconds = 250;
constexpr int kLastAttempt = 80;

} // namespace

LXLocalEngineB::LXLocalEngineB(QObject *parent) : QObject(parent) {}

LXLocalEngineB::~LXLocalEngineB() = default;

// Thirteen entries, with a null model path passed as an empty string.
QStringList LXLocalEngineB::vadArguments(const QString &vadModelPath) {
    return {QStringLiteral("--vad"),
            QStringLiteral("--vad-model"),
            vadModelPath.isNull() ? QStringLiteral("") : vadModelPath,
            QStringLiteral("--vad-threshold"),
            QStringLiteral("0.50"),
            QStringLiteral("--vad-min-speech-duration-ms"),
            QStringLiteral("180"),
            QStringLiteral("--vad-min-silence-duration-ms"),
            QStringLiteral("120"),
            QStringLiteral("--vad-speech-pad-ms"),
            QStringLiteral("120"),
            QStringLiteral("--vad-samples-overlap"),
            QStringLiteral("0.10")};
}

QStringList LXLocalEngineB::serverArguments(const QString &modelPath, const QString &vadModelPath,
                                            quint16 port) {
    // Nine model and decoding entries, then the 13 voice-activity entries, then six for host, port
    // and inference path: 28 in all, in this order.
    QStringList arguments = {QStringLiteral("-m"),  modelPath.isNull() ? QStringLiteral("") : modelPath,
                             QStringLiteral("-l"),  QStringLiteral("zh"),
                             QStringLiteral("-nt"), QStringLiteral("-bo"),
                             QStringLiteral("5"),   QStringLiteral("-bs"),
                             QStringLiteral("5")};
    arguments += vadArguments(vadModelPath);
    arguments += {QStringLiteral("--host"),           LXLocalBHelperHost,
                  QStringLiteral("--port"),           QString::number(port),
                  QStringLiteral("--inference-path"), QStringLiteral("/inference")};
    return arguments;
}

// False both when no task was launched and when the launched one has ended.
bool LXLocalEngineB::taskRunning() const {
    return task_ && task_->isRunning();
}

// Every flag change goes through here, so observers always get the runtime-state notification.
void LXLocalEngineB::changed() {
    notifyLocalRuntimeStateChanged();
}

bool LXLocalEngineB::localBCompatibilityAvailableForModel(const QString &model,
                                                          platform::Error *error) const {
    return LXLocalBCompatibilityAvailable(model, error);
}

// The probe runs on the utility queue and its answer comes back on the main queue; the QPointer
// drops the answer if this engine was destroyed in between, which is what lets callers capture a
// raw this.
void LXLocalEngineB::checkLocalBHelperHealth(std::function<void(bool)> completion) {
    QPointer<LXLocalEngineB> self(this);
    platform::WorkQueue::utility().async([self, completion = std::move(completion)] {
        const bool healthy = LXLocalBHelperHealthy(nullptr);
        platform::MainQueue::async([self, healthy, completion] {
            if (self && completion)
                completion(healthy);
        });
    });
}

// Used when the server cannot be launched: success if compatibility mode works for the model,
// leaving ready_ as the caller set it.
void LXLocalEngineB::finishWithCompatibilityCheck(const QString &model, const platform::Error &cause,
                                                  Completion completion) {
    platform::Error compatibilityError;
    if (localBCompatibilityAvailableForModel(model, &compatibilityError)) {
        startFailed_ = false;
        changed();
        completion(true, {});
        return;
    }
    startFailed_ = true;
    changed();
    // The caller's cause wins; the compatibility error is reported only when the cause has no
    // message.
    completion(false, cause.message.isEmpty() ? compatibilityError : cause);
}

void LXLocalEngineB::ensureLocalBHelperWithCompletion(Completion completion) {
    const QString model = LXDefault(LXTranscribeModelDefaultsKey, LXLocalBModelID1);
    platform::Error lookupError;
    const QString modelPath = LXLocalBModelURL(model, &lookupError);
    // The voice-activity file is looked up only after the model is found, so lookupError holds the
    // first failure.
    const QString vadPath = modelPath.isEmpty() ? QString() : LXLocalBVADModelURL(&lookupError);
    // A missing file fails at once, without launching and without touching a running server.
    if (modelPath.isEmpty() || vadPath.isEmpty()) {
        ready_ = false;
        startFailed_ = true;
        changed();
        completion(false, lookupError);
        return;
    }
    // A server running for another model is stopped so that a new one is launched for this one;
    // one for the same model is kept.
    if (taskRunning() && !modelPath_.isEmpty() && modelPath_ != modelPath)
        stopManagedLocalBHelper();
    // With no running task the remembered path is stale, so the model check above never compares
    // against it.
    if (!taskRunning())
        modelPath_.clear();

    checkLocalBHelperHealth([this, model, modelPath, vadPath,
                             completion = std::move(completion)](bool healthy) {
        if (healthy) {
            // Audio and prompts go only to the server this program launched.
            if (!taskRunning() || !LXLocalListenerIsManagedHelper(false, LXLocalBHelperEffectivePort())) {
                // The port answered but the listener is not the recorded process of the running
                // task, so nothing is launched and the call fails.
                ready_ = false;
                startFailed_ = true;
                changed();
                completion(false,
                           LXLocalBError(QStringLiteral("检测到未由 Brindlecove 管理的 本地转写渠道 B服务，"
                                                        "请先退出该遗留进程。"),
                                         409));
                return;
            }
            ready_ = true;
            startFailed_ = false;
            changed();
            completion(true, {});
            return;
        }
        // Another ensure is already launching: poll the same start instead of launching a second
        // server; each caller polls on its own.
        if (starting_) {
            waitForLocalBHelperAttempt(0, model, completion);
            return;
        }
        // Our process is alive but not answering yet: mark it starting and poll rather than launch
        // another.
        if (taskRunning()) {
            starting_ = true;
            ready_ = false;
            startFailed_ = false;
            changed();
            waitForLocalBHelperAttempt(0, model, completion);
            return;
        }
        platform::Error serverError;
        const QString server = LXLocalBServerExecutableURL(&serverError);
        // No server executable means no launch; the result depends on compatibility mode alone.
        if (server.isEmpty()) {
            ready_ = false;
            finishWithCompatibilityCheck(model, serverError, completion);
            return;
        }
        platform::ChildProcess::Options options;
        options.executable = server;
        options.workingDirectory = QFileInfo(server).absolutePath();
        options.arguments = serverArguments(modelPath, vadPath, LXLocalBHelperEffectivePort());
        // Flags and modelPath_ are set before the launch so observers see the start and the next
        // ensure compares against this model.
        starting_ = true;
        ready_ = false;
        startFailed_ = false;
        modelPath_ = modelPath;
        changed();
        platform::Error launchError;
        const auto process = platform::ChildProcess::start(options, &launchError);
        if (!process) {
            starting_ = false;
            finishWithCompatibilityCheck(model, launchError, completion);
            return;
        }
        task_ = process;
        // Recorded in the settings so a later run can stop it and the ownership check above can
        // match this pid.
        recordManagedLocalProcess(process, false);
        QPointer<LXLocalEngineB> self(this);
        // A weak pointer, so the handler stored on the process does not keep that process alive.
        std::weak_ptr<platform::ChildProcess> ended = process;
        process->setTerminationHandler([self, ended, pid = process->processIdentifier()](int) {
            platform::MainQueue::async([self, ended, pid] {
                // The record is cleared even if the engine is gone; it is removed only when it
                // still names this pid.
                clearManagedLocalProcessRecordForLocalA(false, pid);
                if (!self)
                    return;
                const auto process = ended.lock();
                // Only the current task's end changes state, so a stopped or replaced process
                // ending late leaves the newer state alone.
                if (process && self->task_ == process) {
                    self->task_ = nullptr;
                    self->starting_ = self->ready_ = false;
                    self->startFailed_ = true;
                    self->modelPath_.clear();
                    self->changed();
                }
            });
        });
        waitForLocalBHelperAttempt(0, model, completion);
    });
}

// Each call is one probe; a failed probe schedules the next attempt with attempt + 1.
void LXLocalEngineB::waitForLocalBHelperAttempt(int attempt, const QString &model, Completion completion) {
    checkLocalBHelperHealth([this, attempt, model, completion = std::move(completion)](bool healthy) {
        if (healthy) {
            starting_ = false;
            ready_ = true;
            startFailed_ = false;
            changed();
            completion(true, {});
            return;
        }
        // Gives up at the last attempt, or as soon as the current task is seen to have exited.
        if (attempt >= kLastAttempt || (task_ && !task_->isRunning())) {
            starting_ = false;
            ready_ = false;
            platform::Error compatibilityError;
            // Compatibility mode counts as success with ready_ false, which the reconciliation
            // uses to tell "available" from "started".
            if (localBCompatibilityAvailableForModel(model, &compatibilityError)) {
                startFailed_ = false;
                changed();
                completion(true, {});
                return;
            }
            startFailed_ = true;
            changed();
            completion(false,
                       !compatibilityError.message.isEmpty()
                           ? compatibilityError
                           : LXLocalBError(QStringLiteral("本地转写渠道 B常驻组件启动失败，且兼容模式不可用。"
                                                          "请确认内部组件和模型文件完整。"),
                                           500));
            return;
        }
        QPointer<LXLocalEngineB> self(this);
        // Reschedules on the main queue; the QPointer stops the chain if the engine is destroyed.
        platform::MainQueue::afterDelay(kPollDelayMilliseconds, [self, attempt, model, completion] {
            if (self)
                self->waitForLocalBHelperAttempt(attempt + 1, model, completion);
        });
    });
}

// State is cleared before terminating, so when the termination handler later runs, task_ no longer
// matches the process and startFailed_ is not set.
void LXLocalEngineB::stopManagedLocalBHelper() {
    const auto process = task_;
    const qint64 pid = process ? process->processIdentifier() : 0;
    starting_ = ready_ = startFailed_ = false;
    task_ = nullptr;
    modelPath_.clear();
    if (process && process->isRunning())
        process->terminate();
    clearManagedLocalProcessRecordForLocalA(false, pid);
    changed();
}
