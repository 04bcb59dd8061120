#pragma once

#include "platform/ChildProcess.h"
#include "platform/Error.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Local engine A: a helper executable with its model files that serves recognition on
// 127.0.0.1:8765. This object finds its files, launches it with its configuration in the
// environment, polls its health until it answers, follows its end and stops it at quit.
// Main thread only; completions arrive there.

// "原生 helper · CoreML" once a health check succeeded; any thread may read it.
QString LXLocalALastRuntimeMode();

class LXLocalEngineA : public QObject {
public:
    using Completion = std::function<void(bool ok, const platform::Error &error)>;

    static constexpr quint16 kDefaultPort = 8765;

    // `port` other than the default serves tests only.
    explicit LXLocalEngineA(quint16 port = kDefaultPort, QObject *parent = nullptr);
    ~LXLocalEngineA() override;

    // The two layouts: the resources in the installed data folder ("EngineA"), used when
    // complete, else a development tree in the same data folder.
    QString localAProjectRootURL() const;
    QString bundledLocalARootURL() const;
    QString bundledLocalAModelDirectoryURL() const;
    QString projectLocalAModelDirectoryURL() const;
    QString bundledLocalAHelperURL() const;
    QString projectLocalAHelperURL() const;
    bool bundledLocalARuntimeIsAvailable() const;
    static bool fileExistsAtURL(const QString &path);

    // The helper's environment: `inherited` ("NAME=value") with the library path and the
    // engine's variables added or replaced.
    QStringList helperEnvironment(const QStringList &inherited, const QString &libraryFolder,
                                  const QString &modelFile, const QString &vocabularyFile) const;

    void checkLocalAHealth(std::function<void(bool)> completion);
    void ensureLocalAServiceWithCompletion(Completion completion);
    void waitForLocalAAttempt(int attempt, Completion completion);
    void stopManagedLocalAService();

    bool localAStarting() const { return starting_; }
    bool localAReady() const { return ready_; }
    bool localAStartFailed() const { return startFailed_; }
    const std::shared_ptr<platform::ChildProcess> &localATask() const { return task_; }

private:
    bool taskRunning() const;
    void setFlags(bool starting, bool ready, bool startFailed);
    void launch(Completion completion);

    quint16 port_;
    std::shared_ptr<platform::ChildProcess> task_;
    bool starting_ = false;
    bool ready_ = false;
    bool startFailed_ = false;
};
