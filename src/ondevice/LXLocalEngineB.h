#pragma once

#include "platform/ChildProcess.h"
#include "platform/Error.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The resident server of local engine B: started for the model of the "transcribeModel"
// setting, polled until it answers, restarted when the model changes, and replaced by
// compatibility mode (one command-line run per recording) when it cannot come up. Main
// thread only; completions arrive there.
class LXLocalEngineB : public QObject {
public:
    using Completion = std::function<void(bool ok, const platform::Error &error)>;

    explicit LXLocalEngineB(QObject *parent = nullptr);
    ~LXLocalEngineB() override;

    // The server's 28 arguments.
    static QStringList serverArguments(const QString &modelPath, const QString &vadModelPath, quint16 port);
    // The voice-activity settings the server and the command-line tool share.
    static QStringList vadArguments(const QString &vadModelPath);

    bool localBCompatibilityAvailableForModel(const QString &model, platform::Error *error) const;
    void checkLocalBHelperHealth(std::function<void(bool)> completion);
    void ensureLocalBHelperWithCompletion(Completion completion);
    void waitForLocalBHelperAttempt(int attempt, const QString &model, Completion completion);
    void stopManagedLocalBHelper();

    bool localBStarting() const { return starting_; }
    bool localBReady() const { return ready_; }
    bool localBStartFailed() const { return startFailed_; }
    QString localBModelPath() const { return modelPath_; }
    const std::shared_ptr<platform::ChildProcess> &localBTask() const { return task_; }

private:
    bool taskRunning() const;
    void changed();
    void finishWithCompatibilityCheck(const QString &model, const platform::Error &cause,
                                      Completion completion);

    std::shared_ptr<platform::ChildProcess> task_;
    bool starting_ = false;
    bool ready_ = false;
    bool startFailed_ = false;
    QString modelPath_;
};
