#pragma once

#include <QMap>
#include <QString>

#include <functional>

class LXLocalEngineA;
class LXLocalEngineB;

// Brings the running local helpers in line with the selected transcription provider, and
// summarises the three on-device recognizers as status words. Main thread only.
class LXLocalProviderReconciliation {
public:
    // How feedback reaches the user (the capsule's transient result and error texts).
    struct Feedback {
        std::function<void(const QString &)> showResult;
        std::function<void(const QString &)> showError;
    };

    LXLocalProviderReconciliation(LXLocalEngineA &engineA, LXLocalEngineB &engineB, Feedback feedback);

    // Starts the selected local engine; with `showFeedback`, and only when the provider
    // changed since the previous call, reports the outcome. Never stops an engine.
    void reconcileTranscriptionProviderShowingFeedback(bool showFeedback);

    // "mac", "localA", "localB" -> "可用", "未安装", "启动失败", "正在启动" or "已启动".
    QMap<QString, QString> brindlecoveControlCenterLocalModelStatuses() const;

    QString lastReconciledTranscriptionProvider() const { return last_; }

private:
    LXLocalEngineA &engineA_;
    LXLocalEngineB &engineB_;
    Feedback feedback_;
    QString last_ = QStringLiteral("");
};
