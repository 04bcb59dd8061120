#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A recorded file (or PCM bytes) transcribed in one blocking call by a streaming recognizer:
// connect, wait for ready (at most 5 s), replay the audio in chunks, finish and wait for the
// final transcript (at most 30 s). Paced replays send 3200 bytes every 0.1 s (real time),
// unpaced ones 6400 bytes every 6 ms. Empty audio is replayed as one second of silence.
//
// The recognizers deliver their handlers on the main thread, so these calls must never run
// there: they would wait for themselves until the ready time-out.
//
// `seconds`, when given, is -1 until the finish is requested, then the time from the finish
// request to the end of the final wait. The transcript comes back trimmed; an empty one is a
// success and the caller's to judge.

// The whole file: the samples of its first "data" chunk when the extension is "wav" (any
// case), else the bytes as they are. nullopt with the read error when it cannot be read.
std::optional<QByteArray> LXAliyunPCMDataFromAudioURL(const QString &audioPath, platform::Error *error);
// The body of the first "data" chunk, cut to the bytes present; the input unchanged when it
// is shorter than a WAV header or holds no "data" chunk.
QByteArray LXAliyunPCMDataFromWAVData(const QByteArray &data);
// One second of normalized PCM16 silence (32000 zero bytes).
QByteArray LXAliyunSilentPCMData();

std::optional<QString> LXAliyunRealtimeTranscribeWithContext(const QString &audioPath, const QString &apiKey,
                                                             const QString &baseURL, const QString &model,
                                                             const QString &recognitionContext, bool paced,
                                                             double *seconds, platform::Error *error);

std::optional<QString> LXVolcengineRealtimeTranscribe(const QString &audioPath, const QString &appID,
                                                      const QString &accessToken, const QString &baseURL,
                                                      const QString &model, const QStringList &hotwords,
                                                      const QMap<QString, QString> &correctionWords,
                                                      bool paced, double *seconds, platform::Error *error);

std::optional<QString> LXVolcengineRealtimeTranscribePCMWithPacing(
    const QByteArray &pcm, const QString &appID, const QString &accessToken, const QString &baseURL,
    const QString &model, const QStringList &hotwords, const QMap<QString, QString> &correctionWords,
    bool paced, double *seconds, platform::Error *error);

// Unpaced, without seconds: the connection test's one second of silence.
std::optional<QString> LXVolcengineRealtimeTranscribePCM(const QByteArray &pcm, const QString &appID,
                                                         const QString &accessToken, const QString &baseURL,
                                                         const QString &model, const QStringList &hotwords,
                                                         const QMap<QString, QString> &correctionWords,
                                                         platform::Error *error);
