/*
 * Replays a recorded file through a streaming recognizer as if it were live audio and blocks the
 * calling thread until the final transcript arrives. The file is read and a WAV file is cut to its
 * data chunk. Then replay starts the recognizer and waits up to 5 s for it to be ready, feeds the
 * PCM in chunks with pauses between them, calls finish and waits up to 30 s for the result. The
 * recognizer's handlers and the waiting thread meet in a shared Outcome through two semaphores and
 * a mutex. The Aliyun and Volcengine entry points differ only in the recognizer they build and
 * their error texts.
 */
#include "providers/LXRealtimeFileTranscription.h"

#include "platform/Files.h"
#include "platform/Text.h"
#include "providers/LXAliyunFileTranscription.h"
#include "providers/LXAliyunRealtimeTranscriber.h"
#include "providers/LXProviderEndpoints.h"
#include "providers/LXTrimTranscript.h"
#include "providers/LXVolcengineRealtimeFrames.h"
#include "providers/LXVolcengineRealtimeTranscriber.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtEndian>

#include <chrono>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

namespace {

constexpr auto kReadyWait = std::chrono::seconds(5);
constexpr auto kFinalWait = std::chrono::seconds(30);
constexpr qsizetype kWAVHeaderSize = 44;

struct Pacing {
    qsizetype chunkSize;
    std::chrono::microseconds pause;
};

// Paced sends 3200-byte chunks 100 ms apart; unpaced sends 6400-byte chunks 6 ms apart. For 64000
// bytes, paced gives 20 chunks with 19 pauses (1.9 s of sleeping), and unpaced gives 10 chunks
// with 9 pauses (54 ms).
Pacing pacingFor(bool paced) {
    return paced ? Pacing{3200, std::chrono::milliseconds(100)}
                 : Pacing{6400, std::chrono::microseconds(6000)};
}

// Written by the recognizer's handlers on the main thread, read by the waiting thread after
// the matching signal. Shared, so a handler that runs after the call gave up writes
// harmlessly; the lock covers the failure handler, which writes without signalling.
struct Outcome {
    // Released once by the ready handler, and acquired at most once by replay.
    std::counting_semaphore<> ready{0};
    // Released once by the finish handler; the failure handler never releases either semaphore.
    std::counting_semaphore<> final{0};
    std::mutex mutex;
    std::optional<platform::Error> error;
    std::optional<QString> transcript;

    std::optional<platform::Error> currentError() {
        std::lock_guard lock(mutex);
        return error;
    }
};

struct TimeOutErrors {
    platform::Error ready;
    platform::Error final;
};

std::optional<QString> replay(const std::shared_ptr<LXRealtimeTranscribing> &recognizer, QByteArray pcm,
                              qsizetype chunkSize, std::chrono::microseconds pause,
                              const TimeOutErrors &timeOuts, double *seconds, platform::Error *error) {
    auto outcome = std::make_shared<Outcome>();
    recognizer->start(
        [outcome](const std::optional<platform::Error> &readyError) {
            {
                std::lock_guard lock(outcome->mutex);
                outcome->error = readyError;
            }
            outcome->ready.release();
        },
        [](const QString &, bool) {},
        [outcome](const platform::Error &failure) {
            std::lock_guard lock(outcome->mutex);
            outcome->error = failure;
        });
    // The stored error is checked even when ready arrived, because the ready handler can carry an
    // error and a failure may have been recorded before it.
    const bool ready = outcome->ready.try_acquire_for(kReadyWait);
    if (const auto readyError = outcome->currentError(); !ready || readyError) {
        recognizer->cancel();
        platform::setError(error, readyError ? *readyError : timeOuts.ready);
        return std::nullopt;
    }

    // Empty audio is replaced with silence, so the recognizer always receives some audio before
    // finish.
    if (pcm.isEmpty())
        pcm = LXAliyunSilentPCMData();
    for (qsizetype offset = 0; offset < pcm.size(); offset += chunkSize) {
        const qsizetype count = std::min(chunkSize, pcm.size() - offset);
        recognizer->appendPCMData(pcm.mid(offset, count));
        // There is no pause after the last chunk, so finish follows at once.
        if (offset + count < pcm.size())
            std::this_thread::sleep_for(pause);
    }

    // The measured seconds cover only the time from finish to the final result or the time-out,
    // not the upload.
    QElapsedTimer finishTimer;
    finishTimer.start();
    recognizer->finish([outcome](const std::optional<QString> &transcript,
                                 const std::optional<platform::Error> &finishError) {
        {
            std::lock_guard lock(outcome->mutex);
            outcome->transcript = transcript;
            outcome->error = finishError;
        }
        outcome->final.release();
    });
    const bool finished = outcome->final.try_acquire_for(kFinalWait);
    if (seconds)
        *seconds = static_cast<double>(finishTimer.nsecsElapsed()) / 1e9;
    if (!finished) {
        recognizer->cancel();
        platform::setError(error, timeOuts.final);
        return std::nullopt;
    }
    std::lock_guard lock(outcome->mutex);
    // An error stored by the failure handler while streaming, or by finish, takes precedence even
    // when a transcript also arrived.
    if (outcome->error) {
        platform::setError(error, *outcome->error);
        return std::nullopt;
    }
    // A final result without a transcript gives the empty text rather than nullopt.
    return LXTrimTranscript(outcome->transcript.value_or(QString()));
}

} // namespace

QByteArray LXAliyunSilentPCMData() {
    // 32000 zero bytes of silence.
    return QByteArray(32000, '\0');
}

QByteArray LXAliyunPCMDataFromWAVData(const QByteArray &data) {
    if (data.size() < kWAVHeaderSize)
        return data;
    // Chunks start after the 12-byte RIFF header; each has a 4-byte id, a 4-byte little-endian
    // size and a body padded to an even length. Example: a 16-byte "fmt " chunk at 12 puts the
    // next chunk at 12+8+16 = 36, so "data" at 36 has its body at 44.
    qsizetype offset = 12;
    while (offset + 8 <= data.size()) {
        const QByteArray id = data.mid(offset, 4);
        const quint32 size = qFromLittleEndian<quint32>(data.constData() + offset + 4);
        const qsizetype body = offset + 8;
        if (id == "data")
            return data.mid(body, std::min<qint64>(size, data.size() - body));
        // size % 2 skips the pad byte that follows an odd-sized body.
        offset = body + static_cast<qsizetype>(size) + (size % 2);
    }
    // Without a data chunk the whole file is returned, header included, just as files shorter than
    // 44 bytes are.
    return data;
}

std::optional<QByteArray> LXAliyunPCMDataFromAudioURL(const QString &audioPath, platform::Error *error) {
    QFile file(audioPath);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::setError(error, platform::Error(platform::kFilesErrorDomain, file.error(),
                                                  QStringLiteral("录音文件不存在或无法读取。"),
                                                  {{QStringLiteral("path"), audioPath}}));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Only a "wav" suffix, in any case, is parsed; any other file is sent as raw bytes.
    if (QFileInfo(audioPath).suffix().toLower() == QLatin1String("wav"))
        return LXAliyunPCMDataFromWAVData(bytes);
    return bytes;
}

std::optional<QString> LXAliyunRealtimeTranscribeWithContext(const QString &audioPath, const QString &apiKey,
                                                             const QString &baseURL, const QString &model,
                                                             const QString &recognitionContext, bool paced,
                                                             double *seconds, platform::Error *error) {
    // -1 means "not measured" and stays when reading the file or checking the URL fails before
    // replay.
    if (seconds)
        *seconds = -1;
    const auto pcm = LXAliyunPCMDataFromAudioURL(audioPath, error);
    if (!pcm)
        return std::nullopt;
    const QUrl url(LXAliyunWebSocketURLString(baseURL), QUrl::StrictMode);
    // Checked here because LXAliyunWebSocketURLString can return an unparseable text with the path
    // appended.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        platform::setError(error, LXAliyunError(QStringLiteral("阿里实时转写地址无效。"), 400));
        return std::nullopt;
    }
    const Pacing pacing = pacingFor(paced);
    return replay(
        LXAliyunRealtimeTranscriber::create(url, apiKey, model, platform::orEmpty(recognitionContext)), *pcm,
        pacing.chunkSize, pacing.pause,
        {LXAliyunError(QStringLiteral("连接阿里实时转写超时。"), -1001),
         LXAliyunError(QStringLiteral("阿里实时转写等待最终结果超时。"), -1001)},
        seconds, error);
}

std::optional<QString> LXVolcengineRealtimeTranscribePCMWithPacing(
    const QByteArray &pcm, const QString &appID, const QString &accessToken, const QString &baseURL,
    const QString &model, const QStringList &hotwords, const QMap<QString, QString> &correctionWords,
    bool paced, double *seconds, platform::Error *error) {
    if (seconds)
        *seconds = -1;
    const Pacing pacing = pacingFor(paced);
    // An unusable address gives an empty URL, which the recognizer's start refuses through
    // its ready handler with its own configuration error.
    auto recognizer = std::make_shared<LXVolcengineRealtimeTranscriber>(
        QUrl(LXVolcengineWebSocketURLString(baseURL)), appID, accessToken, model, hotwords, correctionWords,
        static_cast<quint64>(pacing.chunkSize));
    return replay(recognizer, pcm, pacing.chunkSize, pacing.pause,
                  {LXVolcengineError(QStringLiteral("连接豆包实时转写超时。"), -1001),
                   LXVolcengineError(QStringLiteral("豆包实时转写等待最终结果超时。"), -1001)},
                  seconds, error);
}

std::optional<QString> LXVolcengineRealtimeTranscribe(const QString &audioPath, const QString &appID,
                                                      const QString &accessToken, const QString &baseURL,
                                                      const QString &model, const QStringList &hotwords,
                                                      const QMap<QString, QString> &correctionWords,
                                                      bool paced, double *seconds, platform::Error *error) {
    if (seconds)
        *seconds = -1;
    const auto pcm = LXAliyunPCMDataFromAudioURL(audioPath, error);
    if (!pcm)
        return std::nullopt;
    return LXVolcengineRealtimeTranscribePCMWithPacing(*pcm, appID, accessToken, baseURL, model, hotwords,
                                                       correctionWords, paced, seconds, error);
}

std::optional<QString> LXVolcengineRealtimeTranscribePCM(const QByteArray &pcm, const QString &appID,
                                                         const QString &accessToken, const QString &baseURL,
                                                         const QString &model, const QStringList &hotwords,
                                                         const QMap<QString, QString> &correctionWords,
                                                         platform::Error *error) {
    // Always unpaced and untimed.
    return LXVolcengineRealtimeTranscribePCMWithPacing(pcm, appID, accessToken, baseURL, model, hotwords,
                                                       correctionWords, false, nullptr, error);
}
