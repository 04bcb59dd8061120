#pragma once

#include "controlcenter/models/LXCCModelsNoticeView.h"
#include "controlcenter/models/LXCCProviderCredentials.h"
#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCProviderKind.h"
#include "platform/Error.h"
#include "platform/MainLoopScheduler.h"
#include "settings/LXModelsPageField.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LXCCActionView;
class LXCCInputView;
class LXCCModelSelectView;
class LXCCRoundedView;
class LXCCScrollView;
class LXCCTextLabel;
class LXControlCenterWindowController;
class LXControlCenterConnectionTestActions;
class QWidget;

// The models page: a card for the speech recognition provider and one for the polishing
// provider, each with its provider, base URL (on the recognition card the APP ID of the
// legacy Volcengine service), API key and model. Every edit is stored at once: the shown
// provider's own fields (per-provider settings and the keychain), then the active selection,
// followed by the settings-changed notice. Each card's test button asks the application for a
// connection test, run off the main thread. Main thread only.
class LXCCModelsPage : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // Where the API keys are read and written; LXCCModelsCredentials::standard() when null.
        std::shared_ptr<LXCCModelsCredentials> credentials;
        // Times the test button's return to idle; the system's when null.
        platform::MainLoopScheduler *scheduler = nullptr;
    };

    // The controls of one card.
    struct Card {
        QPointer<LXCCRoundedView> view;
        QPointer<LXCCModelSelectView> providerSelect;
        QPointer<LXCCInputView> baseInput;
        QPointer<LXCCInputView> keyInput;
        QPointer<LXCCModelSelectView> modelSelect;
        QPointer<LXCCTextLabel> keyLabel;
        QPointer<LXCCTextLabel> baseLabel;
        QPointer<LXCCActionView> testButton;
        // The provider whose fields the card shows.
        QString currentProvider;
    };

    LXCCModelsPage(LXControlCenterWindowController &controller, Environment environment);

    // Builds the page (once) and hands the frame the views its layout sizes.
    QWidget *modelsPage();
    const Card &card(LXCCProviderKind kind) const {
        return kind == LXCCProviderKind::Transcription ? asr_ : chat_;
    }

    // Why the page wants attention: shown above the cards while the on-device recognizer is
    // chosen and cannot recognise the language it is set to (the registered Chinese).
    LXCCModelsNoticeView *onDeviceNotice() const { return onDeviceNotice_; }

    // Scrolls the control into view and gives it the focus, for a dictation that was refused
    // for want of it (a key, or a provider that can serve the language).
    void showField(LXModelsPageField field);

    void reloadModelsASRFieldsForProvider(const QString &provider);
    void reloadModelsChatFieldsForProvider(const QString &provider);
    // The keychain alert, over the window only while it is visible; nothing for no error.
    void presentCredentialStoreError(const std::optional<platform::Error> &error);
    // The alert shown last, while it is up.
    LXCCAlert *credentialAlert() const { return credentialAlert_; }
    void persistModelsNonCredentialFieldsForTranscribe(LXCCProviderKind kind, const QString &provider);
    // Stores the key when it changed, then the other fields; false (and the alert) when the
    // keychain refused the key, in which case nothing else is written.
    bool saveModelsProviderFieldsForTranscribe(LXCCProviderKind kind, const QString &provider);
    void persistActiveModelSettingsAndNotify();
    // Both key inputs show their text masked again.
    void maskKeyInputs();

    // The test buttons.
    void setConnectionButton(LXCCActionView *button, const QString &title, int accessory, bool enabled,
                             const QString &tooltip);
    void finishConnectionButton(LXCCActionView *button, bool success, const QString &message,
                                const QString &restoreTitle);
    void testASRConnection(QObject *sender);
    void testChatConnection(QObject *sender);

private:
    Card &mutableCard(LXCCProviderKind kind) {
        return kind == LXCCProviderKind::Transcription ? asr_ : chat_;
    }
    void buildCard(QWidget *document, LXCCProviderKind kind, double y);
    void installHandlers(LXCCProviderKind kind);
    void providerSelected(LXCCProviderKind kind, const QString &title);
    void customProvidersChanged(LXCCProviderKind kind, const QStringList &titles);
    void customModelsChanged(LXCCProviderKind kind, const QStringList &models);
    void reloadFields(LXCCProviderKind kind, const QString &provider);
    void updateOnDeviceNotice(const QString &transcribeProvider);
    QString cardProvider(LXCCProviderKind kind) const;
    LXControlCenterConnectionTestActions *connectionTests() const;
    void runConnectionTest(LXCCProviderKind kind, LXCCActionView *button, const QString &restoreTitle,
                           const QString &provider, const QString &key, const QString &baseURL,
                           const QString &model);

    LXControlCenterWindowController &controller_;
    std::shared_ptr<LXCCModelsCredentials> credentials_;
    platform::MainLoopScheduler &scheduler_;
    Card asr_;
    Card chat_;
    QPointer<LXCCModelsNoticeView> onDeviceNotice_;
    QPointer<LXCCScrollView> scrollView_;
    QPointer<LXCCAlert> credentialAlert_;
};
