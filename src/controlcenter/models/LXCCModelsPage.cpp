/*
 * Builds and runs the models page. A scroll document holds a transcription card, a chat card and a
 * hidden notice. Each card has a provider select, a base field, a key input, a model select and a
 * test button. The reload functions fill a card from stored per-provider settings and the
 * credential store whenever its provider changes. Edits flow through handlers into the persist
 * functions, which write per-provider settings and credentials and then the global active settings
 * with a change notification. Order matters: the previous provider's fields are saved before
 * currentProvider switches, and a key that fails to store stops everything that would follow it.
 */
#include "controlcenter/models/LXCCModelsPage.h"

#include "controlcenter/LXControlCenterWindowController.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCCustomProviders.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCModelSelectView.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCProviderModels.h"
#include "kit/LXCCProviderNames.h"
#include "kit/LXCCProviderSettings.h"
#include "kit/LXCCScrollView.h"
#include "kit/LXCCTextFields.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/Text.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsKeys.h"
#include "settings/LXSettingsNotifications.h"

#include <QDir>

namespace {

// These providers take only their built-in models: their custom list is cleared and the add action
// is hidden.
bool isOnDevice(const QString &canonical) {
    return canonical == QLatin1String("apple-speech") || canonical == QLatin1String("lx-local-a") ||
           canonical == QLatin1String("lx-local-b");
}

// The one transcription provider whose base field holds an App ID instead of an address.
bool isVolcengineSpeech(const QString &provider) {
    return provider == QLatin1String("volcengine-doubao");
}

QStringList builtInModels(LXCCProviderKind kind, const QString &provider) {
    return kind == LXCCProviderKind::Transcription ? LXCCTranscribeModelOptions(provider)
                                                   : LXCCChatModelOptions(provider);
}

// Writes one per-provider setting under a key built from the kind, the provider and the field
// name.
void setSetting(LXCCProviderKind kind, const QString &provider, const QString &field, const QString &value) {
    platform::Defaults::standard().set(LXCCProviderSettingKey(kind, provider, field), value);
}

// The model the card's select shows joins the provider's custom models when it is in
// neither list (a model stored by an older build or typed elsewhere).
QStringList withShownModel(LXCCProviderKind kind, const QString &provider, const QString &shown,
                           const QStringList &builtIn, QStringList custom) {
    // The custom list comes back unchanged when the shown model is empty, already listed or
    // reserved. Otherwise the list is saved and read back, so the result is exactly what the store
    // kept.
    if (shown.isEmpty() || LXCCModelsContainName(builtIn, shown) || LXCCModelsContainName(custom, shown) ||
        LXCCModelNameIsReserved(shown))
        return custom;
    custom.append(shown);
    LXCCSaveCustomModels(kind, provider, custom, builtIn);
    return LXCCStoredCustomModels(kind, provider, builtIn);
}

} // namespace

// A null credentials store in the environment falls back to the standard one, and a null scheduler
// to the system main-loop scheduler.
LXCCModelsPage::LXCCModelsPage(LXControlCenterWindowController &controller, Environment environment)
    : controller_(controller), credentials_(environment.credentials ? std::move(environment.credentials)
                                                                    : LXCCModelsCredentials::standard()),
      scheduler_(environment.scheduler ? *environment.scheduler : platform::MainLoopScheduler::system()) {}

// Records scrollView_ and hands the views to the controller's models layout. All frames here are
// starting sizes that the window layout pass replaces.
QWidget *LXCCModelsPage::modelsPage() {
    LXCCFlippedView *page = controller_.basePageTitle(QStringLiteral("模型选择"), QString(), false);
    auto *scrollView = new LXCCScrollView(page);
    scrollView_ = scrollView;
    LXCCSetFrame(scrollView, QRectF(0, 83, 756, 531));
    LXCCApplyStandardScrollBehavior(scrollView, true);
    auto *document = new LXCCFlippedView;
    // 638 leaves 30 below the chat card, whose top is at 314 and which is 294 tall.
    LXCCSetFrame(document, QRectF(0, 0, 756, 638));
    LXCCLayer(document, LXCCColor::fixed(Qt::transparent), 0, LXCCColor(), 0);
    scrollView->setDocumentView(document);

    buildCard(document, LXCCProviderKind::Transcription, 0);
    // The chat card starts 20 below the 294-tall transcription card.
    buildCard(document, LXCCProviderKind::Chat, 314);
    onDeviceNotice_ = new LXCCModelsNoticeView(document);
    onDeviceNotice_->setObjectName(QStringLiteral("models-on-device-notice"));
    // The notice starts at the top but hidden. When it is shown, the models layout sizes it by
    // heightForWidth and moves the cards below it.
    LXCCSetFrame(onDeviceNotice_, QRectF(30, 0, 696, 60));
    onDeviceNotice_->hide();

    // The stored transcription provider is brought to its canonical identifier; the chat provider
    // is used as stored.
    asr_.currentProvider = LXCanonicalTranscribeProviderIdentifier(
        LXCCDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech")));
    chat_.currentProvider = LXCCDefault(LXChatProviderDefaultsKey, QStringLiteral("aliyun-qwen"));
    // Both provider selects offer only listed entries (no direct entry). Alias titles are hidden
    // from the list, and custom providers appear as custom entries.
    for (const LXCCProviderKind kind : {LXCCProviderKind::Transcription, LXCCProviderKind::Chat}) {
        Card &card = mutableCard(kind);
        card.providerSelect->setText(LXCCProviderDisplayName(card.currentProvider));
        card.providerSelect->setCustomItemNoun(QStringLiteral("渠道"));
        card.providerSelect->setBuiltInModels(kind == LXCCProviderKind::Transcription
                                                  ? LXCCTranscribeProviderTitles()
                                                  : LXCCChatProviderTitles());
        card.providerSelect->setHiddenModels(LXCCProviderAliasTitles(kind));
        card.providerSelect->setCustomModels(
            LXCCCustomProviderTitles(kind == LXCCProviderKind::Transcription));
        card.providerSelect->setAllowsDirectEntry(false);
        installHandlers(kind);
    }
    // The transcription reload can show the notice, and showing it runs a window layout pass.
    reloadModelsASRFieldsForProvider(asr_.currentProvider);
    reloadModelsChatFieldsForProvider(chat_.currentProvider);
    // Matches the struct's field order: the chat card fills llmCard and the transcription card
    // fills asrCard.
    controller_.modelsLayoutViews() = {scrollView, document, chat_.view.data(), asr_.view.data(),
                                       onDeviceNotice_.data()};
    return page;
}

void LXCCModelsPage::buildCard(QWidget *document, LXCCProviderKind kind, double y) {
    const bool transcription = kind == LXCCProviderKind::Transcription;
    Card &card = mutableCard(kind);
    // Each card is 696 wide at x 30; its rows are 60 apart, with labels at 75 + 60k and controls
    // at 68.5 + 60k.
    LXCCRoundedView *view = controller_.card(QRectF(30, y, 696, 294));
    card.view = view;
    view->setObjectName(QStringLiteral("adaptive-model-card-rows"));
    view->setParent(document);
    LXCCTextLabel *title =
        LXCCLabel(transcription ? QStringLiteral("语言转写 · ASR") : QStringLiteral("文字润色 · LLM"),
                  QRectF(18, 18, 220, 18), 13.5, QFont::DemiBold, LXCCPrimaryText());
    title->setParent(view);
    const QPointer<LXCCModelsPage> self(this);
    // The button's right edge is 588 + 90 = 678, the same as the hairlines' right end (18 + 660).
    card.testButton = controller_.connectionButtonWithFrame(QRectF(588, 14.5, 90, 25));
    LXCCActionView *button = card.testButton;
    // With the button as context the connection goes away with the button, and the page is checked
    // through its QPointer.
    QObject::connect(button, &LXCCActionView::triggered, button, [self, button, transcription] {
        if (!self)
            return;
        if (transcription)
            self->testASRConnection(button);
        else
            self->testChatConnection(button);
    });
    button->setParent(view);
    // Four hairlines, 60 apart, separate the title row and the four field rows.
    for (const double lineY : {53.5, 113.5, 173.5, 233.5})
        controller_.lineWithFrame(QRectF(18, lineY, 660, 0.5))->setParent(view);
    card.providerSelect = controller_.modelSelect(QString(), QRectF(250, 68.5, 428, 31));
    controller_.addFieldTo(view, QStringLiteral("服务提供方"), card.providerSelect, 18, 75);
    card.baseInput = controller_.input(QString(), QString(), false, QRectF(250, 128.5, 428, 31));
    card.baseLabel = controller_.addFieldTo(view, QStringLiteral("Base URL"), card.baseInput, 18, 135);
    card.keyInput = controller_.input(QString(), QString(), true, QRectF(250, 188.5, 428, 31));
    card.keyLabel = controller_.addFieldTo(view, QStringLiteral("API Key"), card.keyInput, 18, 195);
    card.modelSelect = controller_.modelSelect(QString(), QRectF(250, 248.5, 428, 31));
    controller_.addFieldTo(view, QStringLiteral("模型选择"), card.modelSelect, 18, 255);
}

void LXCCModelsPage::installHandlers(LXCCProviderKind kind) {
    const QPointer<LXCCModelsPage> self(this);
    Card &card = mutableCard(kind);
    card.providerSelect->setCustomModelsChangedHandler([self, kind](const QStringList &titles) {
        if (self)
            self->customProvidersChanged(kind, titles);
    });
    card.providerSelect->setSelectionHandler([self, kind](const QString &title) {
        if (self)
            self->providerSelected(kind, title);
    });
    // Key edits store the credential first, and the global settings are written only if that store
    // succeeds.
    card.keyInput->setEditingEndedHandler([self, kind](const QString &) {
        if (self && self->saveModelsProviderFieldsForTranscribe(kind, self->cardProvider(kind)))
            self->persistActiveModelSettingsAndNotify();
    });
    // Shared by the base input and the model select: both write the provider's non-credential
    // fields and then the global settings.
    const auto persistFields = [self, kind](const QString &) {
        if (!self)
            return;
        self->persistModelsNonCredentialFieldsForTranscribe(kind, self->cardProvider(kind));
        self->persistActiveModelSettingsAndNotify();
    };
    card.baseInput->setEditingEndedHandler(persistFields);
    card.modelSelect->setSelectionHandler(persistFields);
    card.modelSelect->setCustomModelsChangedHandler([self, kind](const QStringList &models) {
        if (self)
            self->customModelsChanged(kind, models);
    });
}

QString LXCCModelsPage::cardProvider(LXCCProviderKind kind) const {
    // A null provider counts as "custom". An empty, non-null one stays empty, which the save
    // functions treat as nothing to save.
    const QString &provider = card(kind).currentProvider;
    return provider.isNull() ? QStringLiteral("custom") : provider;
}

void LXCCModelsPage::providerSelected(LXCCProviderKind kind, const QString &title) {
    const QString next = LXCCProviderKeyForDisplayName(title, kind);
    const QString previous = cardProvider(kind);
    Card &card = mutableCard(kind);
    // The fields still hold the previous provider's values, so they are saved under it first. If
    // the key cannot be stored, the select shows the previous provider again and nothing switches.
    if (!saveModelsProviderFieldsForTranscribe(kind, previous)) {
        card.providerSelect->setText(LXCCProviderDisplayName(previous));
        return;
    }
    // currentProvider changes before the reload, so handlers fired during it resolve to the new
    // provider.
    card.currentProvider = next;
    reloadFields(kind, next);
    persistActiveModelSettingsAndNotify();
}

// A custom provider the user deletes takes its settings and its API key with it: nothing
// could ever reach or remove them afterwards.
void LXCCModelsPage::customProvidersChanged(LXCCProviderKind kind, const QStringList &titles) {
    const bool transcription = kind == LXCCProviderKind::Transcription;
    // The save call returns the providers that dropped out of the list, and each one loses its
    // settings and its stored key.
    for (const LXCCCustomProviderRecord &removed : LXCCSaveCustomProviderTitles(transcription, titles)) {
        LXCCRemoveProviderSettings(transcription, removed.identifier);
        credentials_->removeCredential(removed.identifier, kind, nullptr);
    }
}

void LXCCModelsPage::customModelsChanged(LXCCProviderKind kind, const QStringList &models) {
    const Card &card = this->card(kind);
    const QString provider = cardProvider(kind);
    LXCCSaveCustomModels(kind, provider, models, builtInModels(kind, provider));
    // Re-stores the model the select shows after its list changed.
    setSetting(kind, provider, QStringLiteral("model"), card.modelSelect->text());
}

void LXCCModelsPage::reloadFields(LXCCProviderKind kind, const QString &provider) {
    if (kind == LXCCProviderKind::Transcription)
        reloadModelsASRFieldsForProvider(provider);
    else
        reloadModelsChatFieldsForProvider(provider);
}

void LXCCModelsPage::maskKeyInputs() {
    // Null inputs are skipped, so this also works before the page is built.
    for (const Card *card : {&asr_, &chat_}) {
        if (card->keyInput)
            card->keyInput->setRevealsSecureText(false);
    }
}

void LXCCModelsPage::reloadModelsASRFieldsForProvider(const QString &requested) {
    constexpr LXCCProviderKind kind = LXCCProviderKind::Transcription;
    // An empty canonical identifier is treated as a custom provider.
    QString provider = LXCanonicalTranscribeProviderIdentifier(requested);
    if (provider.isEmpty())
        provider = QStringLiteral("custom");
    const bool custom = LXProviderIsCustom(provider);
    const bool onDevice = isOnDevice(provider);
    const bool volcengine = isVolcengineSpeech(provider);
    const QString address = LXCCProviderBaseURL(provider, kind);
    const QString defaultModel = LXCCProviderDefaultModel(provider, kind);

    // A key revealed for the previous provider must not show this one's in the clear.
    asr_.keyInput->setRevealsSecureText(false);
    // The key field always shows what the credential store holds for this provider.
    asr_.keyInput->setText(credentials_->credential(provider, kind));
    const QString tooltip = volcengine ? QStringLiteral("如果使用 API Key 请清空 App ID") : QString();
    asr_.keyLabel->setText(volcengine ? QStringLiteral("API Key / Access Token") : QStringLiteral("API Key"));
    asr_.keyLabel->setToolTip(tooltip);
    asr_.baseLabel->setText(volcengine ? QStringLiteral("APP ID（旧版可选）") : QStringLiteral("Base URL"));
    asr_.baseLabel->setToolTip(tooltip);
    // Only custom providers and the App ID provider allow typing. The placeholder asks for the App
    // ID hint, asks for an address, says nothing is needed for a provider with no address, or
    // stays blank.
    asr_.baseInput->setEditable(custom || volcengine);
    asr_.baseInput->setPlaceholder(volcengine          ? QStringLiteral("新版 API Key 无需填写")
                                   : custom            ? QStringLiteral("请填写服务地址")
                                   : address.isEmpty() ? QStringLiteral("本地服务无需填写")
                                                       : QStringLiteral(""));
    // Shows the stored App ID, the stored custom address, or the table's fixed address.
    asr_.baseInput->setText(
        volcengine ? LXCCStoredProviderValue(kind, provider, QStringLiteral("appID"), QStringLiteral(""))
        : custom   ? LXCCStoredProviderValue(kind, provider, QStringLiteral("baseURL"), QStringLiteral(""))
                   : address);

    // Non-custom providers fall back to their default model. The stored value is made canonical
    // and then turned into its display name.
    const QString stored = LXCCStoredProviderValue(kind, provider, QStringLiteral("model"),
                                                   custom ? QStringLiteral("") : defaultModel);
    const QString canonicalModel = LXCanonicalTranscribeModelIdentifier(provider, stored);
    const QString shown = LXTranscribeModelDisplayName(provider, canonicalModel);
    const QStringList builtIn = LXCCTranscribeModelOptions(provider);
    QStringList customModels = LXCCStoredCustomModels(kind, provider, builtIn);
    // The custom list is cleared and saved, and the model setting is rewritten in canonical form.
    if (onDevice) {
        customModels.clear();
        LXCCSaveCustomModels(kind, provider, customModels, builtIn);
        setSetting(kind, provider, QStringLiteral("model"), canonicalModel);
    } else {
        customModels = withShownModel(kind, provider, shown, builtIn, customModels);
    }
    LXCCModelSelectView *select = asr_.modelSelect;
    select->setBuiltInModels(builtIn);
    select->setCustomModels(customModels);
    select->setAllowsDirectEntry(false);
    select->setShowsAddAction(!onDevice);
    select->textField()->setPlaceholderText(custom ? QStringLiteral("添加自定义模型") : QStringLiteral(""));
    // An empty display name shows the provider's default model.
    select->setText(shown.isEmpty() ? defaultModel : shown);
    select->update();
    updateOnDeviceNotice(provider);
}

void LXCCModelsPage::showField(LXModelsPageField field) {
    // The chat key targets the chat card; every other field targets the transcription card.
    const Card &shown = card(field == LXModelsPageField::ChatAPIKey ? LXCCProviderKind::Chat
                                                                    : LXCCProviderKind::Transcription);
    QWidget *row = shown.keyInput;
    // The key input is the default target; the provider field switches to the provider select.
    QWidget *control = shown.keyInput->activeField();
    if (field == LXModelsPageField::TranscribeProvider) {
        row = shown.providerSelect;
        control = shown.providerSelect->focusTarget();
    }
    // The whole row, its caption included, with some of the card around it.
    scrollView_->ensureWidgetVisible(row, 0, 48);
    // Needs a built page: scrollView_ and the inputs must exist.
    control->setFocus(Qt::OtherFocusReason);
}

void LXCCModelsPage::updateOnDeviceNotice(const QString &transcribeProvider) {
    // Only the first identifier in isOnDevice can trigger the notice; the local engines never do.
    const QString locale = transcribeProvider == QLatin1String("apple-speech")
                               ? controller_.onDeviceRecognizerUnservedLocale()
                               : QString();
    if (!locale.isEmpty()) {
        // The language has no control of its own: it is set in the settings file, which the
        // program reads at launch and writes back with every change, so it is edited while
        // the program is not running.
        QString settingsFile = platform::Defaults::standard().filePath();
        const QString home = QDir::homePath();
        // Shortens the path only when it lies under the home folder. With home "/home/u",
        // "/home/u/.config/s.conf" becomes "~/.config/s.conf", while "/home/u2/..." is left alone
        // because of the required slash.
        if (settingsFile.startsWith(home + QLatin1Char('/')))
            settingsFile.replace(0, home.size(), QStringLiteral("~"));
        onDeviceNotice_->setText(
            QStringLiteral("本机识别只能识别英语，无法识别当前语言（%1），所以录音无法开始。"
                           "请在下方选择云端转写服务并填写它的 API Key；或改用英语：退出 Brindlecove，"
                           "在 %2 中把 \"language\" 设为 \"en\"，再重新打开。")
                .arg(locale, settingsFile));
    }
    // When the notice is already in the wanted state, the text may have changed but no layout pass
    // is needed.
    if (onDeviceNotice_->isHidden() == locale.isEmpty())
        return;
    onDeviceNotice_->setHidden(locale.isEmpty());
    // Showing or hiding the notice moves the cards, so a full window layout pass is run.
    controller_.layoutControlCenterForCurrentSize();
}

void LXCCModelsPage::reloadModelsChatFieldsForProvider(const QString &requested) {
    constexpr LXCCProviderKind kind = LXCCProviderKind::Chat;
    // Unlike the transcription reload, the chat provider is not made canonical; only an empty one
    // becomes custom.
    const QString provider = requested.isEmpty() ? QStringLiteral("custom") : requested;
    const bool custom = LXProviderIsCustom(provider);
    const QString address = LXCCProviderBaseURL(provider, kind);
    const QString defaultModel = LXCCProviderDefaultModel(provider, kind);

    chat_.keyInput->setRevealsSecureText(false);
    chat_.keyInput->setText(credentials_->credential(provider, kind));
    chat_.baseInput->setEditable(custom);
    chat_.baseInput->setPlaceholder(custom              ? QStringLiteral("请填写服务地址")
                                    : address.isEmpty() ? QStringLiteral("无需填写")
                                                        : QStringLiteral(""));
    chat_.baseInput->setText(
        custom ? LXCCStoredProviderValue(kind, provider, QStringLiteral("baseURL"), QStringLiteral(""))
               : address);

    const QString stored = LXCCStoredProviderValue(kind, provider, QStringLiteral("model"),
                                                   custom ? QStringLiteral("") : defaultModel);
    const QStringList builtIn = LXCCChatModelOptions(provider);
    // For chat the stored identifier itself is the shown model, so it joins the custom list when
    // it is in neither list.
    const QStringList customModels =
        withShownModel(kind, provider, stored, builtIn, LXCCStoredCustomModels(kind, provider, builtIn));
    LXCCModelSelectView *select = chat_.modelSelect;
    select->setBuiltInModels(builtIn);
    select->setCustomModels(customModels);
    select->setAllowsDirectEntry(false);
    select->setShowsAddAction(true);
    select->textField()->setPlaceholderText(custom ? QStringLiteral("添加自定义模型") : QStringLiteral(""));
    // An empty stored model shows the provider's default.
    select->setText(stored.isEmpty() ? defaultModel : stored);
    select->update();
}

void LXCCModelsPage::presentCredentialStoreError(const std::optional<platform::Error> &error) {
    // Without an error nothing happens. Without a visible window the error gets no alert.
    if (!error)
        return;
    QWidget *window = controller_.window();
    if (!window || !window->isVisible())
        return;
    auto *alert = new LXCCAlert(window);
    alert->setMessageText(QStringLiteral("API Key 未能保存到密钥环"));
    alert->setInformativeText(
        error->message.isEmpty()
            ? QStringLiteral("请允许 Brindlecove 访问登录密钥环后重试。旧 API Key 不会被删除。")
            : error->message);
    alert->addButtonWithTitle(QStringLiteral("知道了"));
    // The alert deletes itself when closed; credentialAlert_ keeps a pointer to the one currently
    // shown.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    credentialAlert_ = alert;
    alert->beginSheetModalForWindow(window, [](int) {});
}

void LXCCModelsPage::persistModelsNonCredentialFieldsForTranscribe(LXCCProviderKind kind,
                                                                   const QString &provider) {
    // An empty provider has nothing to write.
    if (provider.isEmpty())
        return;
    const Card &card = this->card(kind);
    const bool transcription = kind == LXCCProviderKind::Transcription;
    const bool custom = LXProviderIsCustom(provider);
    // Only the App ID provider stores its field, trimmed, under "appID". Its "baseURL" still gets
    // the table address, since it is not custom.
    if (transcription && isVolcengineSpeech(provider))
        setSetting(kind, provider, QStringLiteral("appID"), platform::trimmed(card.baseInput->text()));
    setSetting(kind, provider, QStringLiteral("baseURL"),
               custom ? card.baseInput->text() : LXCCProviderBaseURL(provider, kind));
    const QString model = card.modelSelect->text();
    setSetting(kind, provider, QStringLiteral("model"),
               transcription ? LXCanonicalTranscribeModelIdentifier(provider, model) : model);
    LXCCModelSelectView *select = card.modelSelect;
    // For a custom provider, a model typed in that is in neither list is added to the custom list
    // and saved.
    if (custom && !model.isEmpty() && !select->builtInModels().contains(model) &&
        !select->customModels().contains(model)) {
        select->setCustomModels(select->customModels() + QStringList{model});
        LXCCSaveCustomModels(kind, provider, select->customModels(), select->builtInModels());
    }
}

bool LXCCModelsPage::saveModelsProviderFieldsForTranscribe(LXCCProviderKind kind, const QString &provider) {
    // An empty provider counts as success with nothing saved.
    if (provider.isEmpty())
        return true;
    const Card &card = this->card(kind);
    const QString typed = card.keyInput->text();
    const QString key = LXNormalizedProviderAPIKey(provider, typed);
    if (key != typed)
        card.keyInput->setText(key);
    // Chat providers always need a key. Transcription providers need one only when the table says
    // so, and a keyless provider's key is never stored.
    const bool needsKey = kind == LXCCProviderKind::Chat || LXCCTranscribeProviderNeedsAPIKey(provider);
    // The store is written only when the key differs from what it holds, so an unchanged key
    // triggers no write.
    if (needsKey && key != credentials_->credential(provider, kind)) {
        platform::Error error;
        if (!credentials_->setCredential(key, provider, kind, &error)) {
            // A failed store shows an alert and returns before any other field is written.
            presentCredentialStoreError(error);
            return false;
        }
    }
    persistModelsNonCredentialFieldsForTranscribe(kind, provider);
    return true;
}

void LXCCModelsPage::persistActiveModelSettingsAndNotify() {
    // Uses currentProvider unless it is empty, in which case the provider is read from the
    // select's title.
    const auto activeProvider = [this](LXCCProviderKind kind) {
        const Card &card = this->card(kind);
        return !card.currentProvider.isEmpty()
                   ? card.currentProvider
                   : LXCCProviderKeyForDisplayName(card.providerSelect->text(), kind);
    };
    const auto activeBaseURL = [this](LXCCProviderKind kind, const QString &provider) {
        return LXProviderIsCustom(provider) ? card(kind).baseInput->text()
                                            : LXCCProviderBaseURL(provider, kind);
    };
    const QString transcribeProvider = activeProvider(LXCCProviderKind::Transcription);
    const QString chatProvider = activeProvider(LXCCProviderKind::Chat);
    const QString chatBaseURL = activeBaseURL(LXCCProviderKind::Chat, chatProvider);
    platform::Defaults &defaults = platform::Defaults::standard();
    defaults.set(LXTranscribeProviderDefaultsKey, transcribeProvider);
    defaults.set(LXTranscribeBaseURLDefaultsKey,
                 activeBaseURL(LXCCProviderKind::Transcription, transcribeProvider));
    // The transcription model is written in canonical form, because the select may show an
    // on-device model by its title.
    defaults.set(LXTranscribeModelDefaultsKey,
                 LXCanonicalTranscribeModelIdentifier(transcribeProvider, asr_.modelSelect->text()));
    defaults.set(LXChatProviderDefaultsKey, chatProvider);
    defaults.set(LXChatBaseURLDefaultsKey, chatBaseURL);
    defaults.set(LXPolishModelDefaultsKey, chat_.modelSelect->text());
    // The chat address is written under both the chat base key and the general base key, and the
    // mode is always set to "flow".
    defaults.set(LXBaseURLDefaultsKey, chatBaseURL);
    defaults.set(LXModeDefaultsKey, QStringLiteral("flow"));
    // Posted after every write, so listeners see the full set at once.
    platform::NotificationCenter::defaultCenter().post(LXSettingsChangedNotification);
}
