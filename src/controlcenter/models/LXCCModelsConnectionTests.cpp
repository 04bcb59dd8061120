/*
 * Runs the models page's connection tests for the transcription and chat cards. A test handler
 * first ends any edit, checks and saves what the card needs, and resolves the provider, base URL
 * and model. runConnectionTest then puts the button in a disabled spinner state, runs the blocking
 * test on a pool thread, and queues the outcome back to the main thread. finishConnectionButton
 * shows the success or failure title and schedules the return to the idle title. A counter kept as
 * a property on the button lets only the newest result's delayed return take effect.
 */
#include "controlcenter/LXControlCenterActionTarget.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/models/LXCCModelsPage.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCModelSelectView.h"
#include "kit/LXCCPlainText.h"
#include "kit/LXCCProviderModels.h"
#include "kit/LXCCProviderNames.h"
#include "platform/Text.h"
#include "providers/LXRecognizerPredicates.h"
#include "settings/LXProviderTable.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

// Kept on a test button: which result is the newest, so only its delayed return to idle acts.
const char *const kConnectionResultGeneration = "LXCCConnectionResultGeneration";

// How long the success or failure title stays before the button returns to idle.
constexpr double kResultSeconds = 1.25;

// Falls back to the default test title when the button's title is empty.
QString orDefaultTitle(const QString &title) {
    return title.isEmpty() ? QStringLiteral("测试连接") : title;
}

} // namespace

void LXCCModelsPage::setConnectionButton(LXCCActionView *button, const QString &title, int accessory,
                                         bool enabled, const QString &tooltip) {
    if (!button)
        return;
    // Only a null title falls back to the default test title here; an empty, non-null title is
    // shown as it is.
    button->setTitle(title.isNull() ? QStringLiteral("测试连接") : title);
    button->setAccessoryKind(accessory);
    button->setEnabled(enabled);
    // The tooltip of a failed test is the service's own error text.
    button->setToolTip(LXCCPlainToolTip(tooltip));
    button->update();
}

void LXCCModelsPage::finishConnectionButton(LXCCActionView *button, bool success, const QString &message,
                                            const QString &restoreTitle) {
    if (!button)
        return;
    // The result is shown disabled, so no new test can start while it is on screen.
    setConnectionButton(button, success ? QStringLiteral("连接成功") : QStringLiteral("连接失败"),
                        success ? LXCCActionAccessoryCheck : LXCCActionAccessoryCross, false, message);
    // A button without the property reads as 0, so its first result is generation 1. If two
    // results land within 1.25 s (generations 1 and 2), the delayed return for 1 finds 2 stored
    // and does nothing; only 2's return restores the button.
    const qulonglong generation = button->property(kConnectionResultGeneration).toULongLong() + 1;
    button->setProperty(kConnectionResultGeneration, generation);
    const QPointer<LXCCModelsPage> self(this);
    const QPointer<LXCCActionView> guard(button);
    // The timer can fire after the page or the button is gone, so both are held as QPointers and
    // checked first.
    scheduler_.after(kResultSeconds, [self, guard, generation, success, message, restoreTitle] {
        if (!self || !guard || guard->property(kConnectionResultGeneration).toULongLong() != generation)
            return;
        // After a failure the error text stays on as the idle tooltip; a success clears it.
        self->setConnectionButton(guard, restoreTitle.isNull() ? QStringLiteral("测试连接") : restoreTitle,
                                  LXCCActionAccessoryLink, true, success ? QString() : message);
    });
}

LXControlCenterConnectionTestActions *LXCCModelsPage::connectionTests() const {
    // Null when the app's action target does not offer the test interface; runConnectionTest
    // reports that case as a failed test.
    return LXControlCenterCapability<LXControlCenterConnectionTestActions>(controller_.appActionTarget());
}

void LXCCModelsPage::testASRConnection(QObject *sender) {
    // The handler acts only when the sender is an action view.
    auto *button = qobject_cast<LXCCActionView *>(sender);
    if (!button)
        return;
    // Ends an edit in progress, whose handler stores that field first.
    LXCCClearWindowFocus(button);
    // Captured before the button's title is replaced by the in-progress title, so the button can
    // return to it later.
    const QString restoreTitle = orDefaultTitle(button->title());
    // Captures by reference; it is only ever called before this method returns.
    const auto fail = [&](const QString &message) {
        finishConnectionButton(button, false, message, restoreTitle);
    };
    constexpr LXCCProviderKind kind = LXCCProviderKind::Transcription;
    const QString provider = LXCCProviderKeyForDisplayName(asr_.providerSelect->text(), kind);
    const QString key = LXNormalizedProviderAPIKey(provider, asr_.keyInput->text());
    // Writing the normalized key back means the tested key, the saved key and the shown key are
    // the same.
    asr_.keyInput->setText(key);
    // The on-device recognizer and the local engines take no key, so an empty one is right.
    if (LXCCTranscribeProviderNeedsAPIKey(provider)) {
        const bool volcengine = provider == QLatin1String("volcengine-doubao");
        // A key that does not look usable fails the test before anything is saved.
        if (!LXProviderAPIKeyLooksUsable(provider, key))
            return fail(volcengine ? QStringLiteral("请填写豆包新版 API Key，或旧版语音应用的 Access Token。")
                                   : QStringLiteral("请填写有效的转写 API Key。"));
        // For this provider the base input holds the App ID. A credential that does not have the
        // current API-key form needs a non-blank App ID.
        if (volcengine && !LXVolcengineCredentialLooksLikeCurrentAPIKey(key) &&
            platform::isBlank(asr_.baseInput->text()))
            return fail(QStringLiteral("使用旧版 Access Token 时还需要填写同一语音应用的 APP ID。"));
    }
    // The key goes to the credential store before the test runs. If storing fails, the save call
    // has already shown its alert, and the button reports failure.
    if (!saveModelsProviderFieldsForTranscribe(kind, provider))
        return fail(QStringLiteral("API Key 未能保存到密钥环。"));
    persistActiveModelSettingsAndNotify();
    // Only custom providers use the typed address. Every other provider, including the one whose
    // base field holds an App ID, uses the table's URL.
    const QString baseURL =
        LXProviderIsCustom(provider) ? asr_.baseInput->text() : LXCCProviderBaseURL(provider, kind);
    // The select shows the on-device and local models by their titles; the test sends the
    // model the settings hold.
    runConnectionTest(kind, button, restoreTitle, provider, key, baseURL,
                      LXCanonicalTranscribeModelIdentifier(provider, asr_.modelSelect->text()));
}

// The chat test neither validates nor saves the key; it sends what the fields show.
void LXCCModelsPage::testChatConnection(QObject *sender) {
    auto *button = qobject_cast<LXCCActionView *>(sender);
    if (!button)
        return;
    LXCCClearWindowFocus(button);
    const QString restoreTitle = orDefaultTitle(button->title());
    constexpr LXCCProviderKind kind = LXCCProviderKind::Chat;
    const QString provider = LXCCProviderKeyForDisplayName(chat_.providerSelect->text(), kind);
    const QString baseURL =
        LXProviderIsCustom(provider) ? chat_.baseInput->text() : LXCCProviderBaseURL(provider, kind);
    runConnectionTest(kind, button, restoreTitle, provider, chat_.keyInput->text(), baseURL,
                      chat_.modelSelect->text());
}

// The blocking test runs on a pool thread with the values taken here; its result reaches
// the button only while the page and the button still exist.
void LXCCModelsPage::runConnectionTest(LXCCProviderKind kind, LXCCActionView *button,
                                       const QString &restoreTitle, const QString &provider,
                                       const QString &key, const QString &baseURL, const QString &model) {
    LXControlCenterConnectionTestActions *tests = connectionTests();
    if (!tests)
        return finishConnectionButton(
            button, false, QStringLiteral("当前 AppDelegate 未提供控制中心测试接口。"), restoreTitle);
    // The button is disabled while the test runs, so a second click cannot start a parallel test.
    setConnectionButton(button, QStringLiteral("连接中"), LXCCActionAccessorySpinner, false, QString());
    const bool transcription = kind == LXCCProviderKind::Transcription;
    const QPointer<LXCCModelsPage> self(this);
    const QPointer<LXCCActionView> guard(button);
    // The lambda copies the field values, the kind flag and the QPointers. The worker only calls
    // the test, and the QPointers are checked later on the main thread.
    QThreadPool::globalInstance()->start([=] {
        platform::Error error;
        const bool succeeded =
            transcription ? tests->testTranscribeConnectionWithProvider(provider, key, baseURL, model, &error)
                          : tests->testChatConnectionWithProvider(provider, key, baseURL, model, &error);
        // On success the error text is replaced by a success sentence. A failure that comes with
        // no text gets a generic failure sentence for its kind.
        QString message = error.message;
        if (succeeded)
            message =
                transcription ? QStringLiteral("转写连接测试成功。") : QStringLiteral("润色连接测试成功。");
        else if (message.isEmpty())
            message = transcription ? QStringLiteral("转写连接失败。") : QStringLiteral("润色连接失败。");
        // With the application object as context and a queued connection, the lambda runs later on
        // the application object's thread, through its event loop.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, guard, succeeded, message, restoreTitle] {
                // A result that arrives after the page or the button is gone is dropped.
                if (self && guard)
                    self->finishConnectionButton(guard, succeeded, message, restoreTitle);
            },
            Qt::QueuedConnection);
    });
}
