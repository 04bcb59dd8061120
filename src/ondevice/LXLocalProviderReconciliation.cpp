/*
 * Starts the local engine matching the transcription-provider setting and maps each engine's flags
 * to a status word. The reconcile call remembers the provider in last_ so that feedback is shown
 * only when it changed. The engines complete asynchronously on the main thread, and their
 * completions report through a copy of the feedback sinks.
 */
#include "ondevice/LXLocalProviderReconciliation.h"

#include "ondevice/LXLocalBFiles.h"
#include "ondevice/LXLocalEngineA.h"
#include "ondevice/LXLocalEngineB.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

namespace {

// Precedence is not installed, failed, starting, ready, then available; for example an installed
// engine with failed and ready both set reads "启动失败".
QString statusWord(bool installed, bool failed, bool starting, bool ready) {
    if (!installed)
        return QStringLiteral("未安装");
    if (failed)
        return QStringLiteral("启动失败");
    if (starting)
        return QStringLiteral("正在启动");
    if (ready)
        return QStringLiteral("已启动");
    return QStringLiteral("可用");
}

QString errorText(const platform::Error &error, const QString &fallback) {
    return error.message.isEmpty() ? fallback : error.message;
}

} // namespace

LXLocalProviderReconciliation::LXLocalProviderReconciliation(LXLocalEngineA &engineA, LXLocalEngineB &engineB,
                                                             Feedback feedback)
    : engineA_(engineA), engineB_(engineB), feedback_(std::move(feedback)) {}

void LXLocalProviderReconciliation::reconcileTranscriptionProviderShowingFeedback(bool showFeedback) {
    const QString provider = LXCanonicalTranscribeProviderIdentifier(
        LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech")));
    // The first call, with last_ empty, never counts as a change, so the start at launch is
    // silent.
    const bool changed = !last_.isEmpty() && last_ != provider;
    last_ = provider;
    const bool feedback = showFeedback && changed;
    // Completions capture this copy, not the object.
    const Feedback sink = feedback_;
    if (LXProviderIsLocalA(provider)) {
        engineA_.ensureLocalAServiceWithCompletion([feedback, sink](bool ok, const platform::Error &error) {
            if (!feedback)
                return;
            if (ok)
                sink.showResult(QStringLiteral("本地转写渠道 A服务已启动"));
            else
                sink.showError(errorText(error, QStringLiteral("本地转写渠道 A服务启动失败。")));
        });
    } else if (LXProviderIsLocalB(provider)) {
        // Read in the completion to tell a server that came up from success through compatibility
        // mode.
        LXLocalEngineB *engineB = &engineB_;
        engineB_.ensureLocalBHelperWithCompletion(
            [feedback, sink, engineB](bool ok, const platform::Error &error) {
                if (!feedback)
                    return;
                if (ok)
                    sink.showResult(engineB->localBReady() ? QStringLiteral("本地转写渠道 B已启动")
                                                           : QStringLiteral("本地转写渠道 B可用"));
                else
                    sink.showError(errorText(error, QStringLiteral("本地转写渠道 B准备失败。")));
            });
    } else if (feedback && provider == QLatin1String("apple-speech")) {
        sink.showResult(QStringLiteral("已切换到本机识别"));
    }
}

QMap<QString, QString> LXLocalProviderReconciliation::brindlecoveControlCenterLocalModelStatuses() const {
    // Engine B's installation check follows the currently selected model.
    const QString model = LXDefault(LXTranscribeModelDefaultsKey, LXLocalBModelID1);
    return {
        {QStringLiteral("mac"), QStringLiteral("可用")},
        {QStringLiteral("localA"),
         statusWord(engineA_.bundledLocalARuntimeIsAvailable(), engineA_.localAStartFailed(),
                    engineA_.localAStarting(), engineA_.localAReady())},
        {QStringLiteral("localB"),
         statusWord(LXLocalBRuntimeAvailable(model, nullptr), engineB_.localBStartFailed(),
                    engineB_.localBStarting(), engineB_.localBReady())},
    };
}
