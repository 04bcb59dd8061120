#pragma once

#include "platform/Error.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// The recognizers the transcription dispatcher hands a recorded file to, besides the
// OpenAI-compatible upload. Each blocks until its final text or an error and returns both as they are. The
// streaming replays (unpaced) and the DashScope file transcription are the defaults; local engine B is
// installed by the application, and until it is, its provider reports that file transcription is not
// available. Tests install their own.
struct LXTranscriptionTransports {
    // (audio file, key, base URL, model, recognition context, error)
    std::function<QString(const QString &, const QString &, const QString &, const QString &, const QString &,
                          platform::Error *)>
        aliyunRealtimeReplay;
    // (audio file, key, base URL, model, error)
    std::function<QString(const QString &, const QString &, const QString &, const QString &,
                          platform::Error *)>
        aliyunFileTranscription;
    // (audio file, App ID, key, base URL, model, hot words, corrections, error)
    std::function<QString(const QString &, const QString &, const QString &, const QString &, const QString &,
                          const QStringList &, const QMap<QString, QString> &, platform::Error *)>
        volcengineReplay;
    // (audio file, model, scene label, error)
    std::function<QString(const QString &, const QString &, const QString &, platform::Error *)> localEngineB;
    // (model, error): whether local engine B's files for the model resolve, asked by the
    // connection test. Until installed, the engine is reported unavailable.
    std::function<bool(const QString &, platform::Error *)> localEngineBRuntimeCheck;
    // Asked before a recording goes to local engine A's loopback port: false, with the
    // reason, when what listens there is not the helper the application started. By default
    // nothing is checked.
    std::function<bool(platform::Error *)> localEngineAListenerCheck;
};

// The transports in use: the installed ones, with the defaults for those never installed.
LXTranscriptionTransports LXCurrentTranscriptionTransports();
// Installs every transport that is set in `transports`; the others keep theirs.
void LXInstallTranscriptionTransports(const LXTranscriptionTransports &transports);
// Back to the defaults.
void LXResetTranscriptionTransports();
