#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

// The mutable facts of one session that become its history record. The session
// controller creates and fills it on the main thread; the coordinator keeps the same
// object while the session runs and builds the record from a copy when it ends. A null
// QString stands for an absent value.
struct LXPipelineHistoryContext {
    // Absent labels become empty texts; an absent target application stays absent.
    LXPipelineHistoryContext(const QString &transcribeProvider, const QString &transcribeModel,
                             const QString &polishProvider, const QString &polishModel,
                             const QString &polishLevel, const QString &targetApp);
    LXPipelineHistoryContext(const LXPipelineHistoryContext &) = delete;
    LXPipelineHistoryContext &operator=(const LXPipelineHistoryContext &) = delete;

    // An independent copy made through the constructor, so a label that was set absent
    // reads as empty in the copy while the other fields are taken as they are.
    std::shared_ptr<LXPipelineHistoryContext> copy() const;

    QString rawTranscript = QStringLiteral("");
    QString finalText = QStringLiteral("");
    QString transcribeProvider;
    QString transcribeModel;
    QString polishProvider;
    QString polishModel;
    QString polishLevel;
    double recordingSeconds = 0;
    double transcribeSeconds = 0;
    double polishSeconds = 0;
    QString insertionStatus = QStringLiteral("未插入");
    QString targetApp;
    bool polishFallbackUsed = false;
    QString polishFallbackErrorMessage;
    bool speechDetected = false;
    QVariantMap audioMetrics;
};
