/*
 * Holds the one process-wide set of recognizer transports behind a mutex, starting from defaults()
 * and changed only by install and reset. The defaults wrap the Aliyun and Volcengine replay and
 * file functions, while local engine B and its runtime check only report the unavailable error
 * until the application installs its own. Readers get a copy, so a transport runs after the lock
 * is released and a later install does not affect a call already under way.
 */
#include "providers/LXTranscriptionTransports.h"

#include "providers/LXAliyunFileTranscription.h"
#include "providers/LXProviderErrors.h"
#include "providers/LXRealtimeFileTranscription.h"

#include <mutex>

namespace {

// The error both local engine B defaults report: the unusable-input provider code with a
// user-facing message.
platform::Error unavailable() {
    return LXBrindlecoveError(
        LXProviderErrorUnusableInput,
        QStringLiteral("当前转写服务暂不支持转写录音文件，请在设置中选择其他转写服务。"));
}

LXTranscriptionTransports defaults() {
    LXTranscriptionTransports transports;
    // Each wrapper turns a nullopt into a null QString; what goes into `error` is left to the
    // wrapped function, and the trailing false and nullptr are passed as fixed values.
    transports.aliyunRealtimeReplay = [](const QString &audioPath, const QString &key, const QString &baseURL,
                                         const QString &model, const QString &context,
                                         platform::Error *error) {
        return LXAliyunRealtimeTranscribeWithContext(audioPath, key, baseURL, model, context, false, nullptr,
                                                     error)
            .value_or(QString());
    };
    transports.aliyunFileTranscription = [](const QString &audioPath, const QString &key,
                                            const QString &baseURL, const QString &model,
                                            platform::Error *error) {
        return LXAliyunFunASRTranscribe(audioPath, key, baseURL, model, true, error).value_or(QString());
    };
    transports.volcengineReplay = [](const QString &audioPath, const QString &appID, const QString &key,
                                     const QString &baseURL, const QString &model,
                                     const QStringList &hotwords, const QMap<QString, QString> &corrections,
                                     platform::Error *error) {
        return LXVolcengineRealtimeTranscribe(audioPath, appID, key, baseURL, model, hotwords, corrections,
                                              false, nullptr, error)
            .value_or(QString());
    };
    transports.localEngineB = [](const QString &, const QString &, const QString &, platform::Error *error) {
        platform::setError(error, unavailable());
        return QString();
    };
    transports.localEngineBRuntimeCheck = [](const QString &, platform::Error *error) {
        platform::setError(error, unavailable());
        return false;
    };
    // Returns true without touching `error`, so until a check is installed a recording goes on to
    // the loopback port unchecked.
    transports.localEngineAListenerCheck = [](platform::Error *) { return true; };
    return transports;
}

std::mutex mutex;
LXTranscriptionTransports installed = defaults();

} // namespace

LXTranscriptionTransports LXCurrentTranscriptionTransports() {
    std::lock_guard lock(mutex);
    return installed;
}

// An empty std::function is read as "not given", so install can only replace transports, never
// clear one; only reset brings a default back.
void LXInstallTranscriptionTransports(const LXTranscriptionTransports &transports) {
    std::lock_guard lock(mutex);
    if (transports.aliyunRealtimeReplay)
        installed.aliyunRealtimeReplay = transports.aliyunRealtimeReplay;
    if (transports.aliyunFileTranscription)
        installed.aliyunFileTranscription = transports.aliyunFileTranscription;
    if (transports.volcengineReplay)
        installed.volcengineReplay = transports.volcengineReplay;
    if (transports.localEngineB)
        installed.localEngineB = transports.localEngineB;
    if (transports.localEngineBRuntimeCheck)
        installed.localEngineBRuntimeCheck = transports.localEngineBRuntimeCheck;
    if (transports.localEngineAListenerCheck)
        installed.localEngineAListenerCheck = transports.localEngineAListenerCheck;
}

void LXResetTranscriptionTransports() {
    std::lock_guard lock(mutex);
    installed = defaults();
}
