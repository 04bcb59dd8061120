/*
 * Tests for the models page built by the fixture. Each test writes settings into the standard
 * domain, builds the page, and drives it the way a user would through `choose` and `endEditing`.
 * It then checks the in-memory keychain, the stored settings, the tail of `writtenKeys`, the count
 * in `settingsNotices`, and what the widgets show. Table-driven tests call `restart()` before each
 * case, so every case starts with a fresh home, keychain and window. `onDeviceUnservedLocale` only
 * takes effect if it is set before the `build()` it should apply to.
 */
#include "ModelsPageFixture.h"

#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/models/LXCCModelsNoticeView.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCModelSelectView.h"
#include "kit/LXCCProviderModels.h"
#include "kit/LXCCProviderSettings.h"
#include "kit/LXCCTextFields.h"
#include "kit/LXCCTransparentButton.h"
#include "kit/LXCCWindow.h"
#include "platform/Defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

namespace modelstest {
namespace {

// Short aliases for the two card kinds, used throughout the tables and calls below.
constexpr auto T = LXCCProviderKind::Transcription;
constexpr auto C = LXCCProviderKind::Chat;
// The id of a custom provider. Settings keys for it are composed as the kind prefix, then this id,
// then a field name, so one id can carry separate transcription and chat values.
const QString kRelay = u("custom-aaaaaaaa-0000-0000-0000-000000000001");

// The domain that `build()` seeds and that the page writes back to; every `defaults()` read checks
// what the page stored.
platform::Defaults &defaults() {
    return platform::Defaults::standard();
}

// A custom-provider list holding one record. Its `name` becomes the title the provider select
// shows, and the deletion test removes the provider by that default title.
QVariantList relayRecord(const char *name = "公司网关") {
    return {QVariantMap{{u("id"), kRelay}, {u("name"), u(name)}}};
}

// What a card shows for the provider chosen in the settings it was built from.
TEST_F(ModelsPageFixture, EachCardShowsItsProvidersFieldsAndLists) {
    // Each row seeds settings and lists what the chosen card must show. A null `keyLabel` skips
    // the label checks, so chat rows do not assert them. Rows also probe normalisation: a provider
    // stored with spaces and capitals still resolves to its lowercase settings keys, and a stored
    // base URL for a fixed-address provider is replaced by the built-in address.
    const struct {
        const char *name;
        LXCCProviderKind kind;
        QVariantMap settings;
        const char *providerTitle, *keyLabel, *baseLabel, *labelTip;
        bool baseEditable;
        const char *basePlaceholder, *baseText, *model, *modelPlaceholder;
        bool showsAdd;
        QStringList customModels;
    } cases[] = {
        {"on-device",
         T,
         {{u("transcribeProvider"), u("apple-speech")},
          {u("transcribeProvider.apple-speech.customModels"), QVariantList{u("x")}}},
         "本机识别",
         "API Key",
         "Base URL",
         "",
         false,
         "本地服务无需填写",
         "",
         "本机语音识别",
         "",
         false,
         {}},
        {"volcengine",
         T,
         {{u("transcribeProvider"), u("volcengine-doubao")},
          {u("transcribeProvider.volcengine-doubao.appID"), u("4242")}},
         "火山引擎",
         "API Key / Access Token",
         "APP ID（旧版可选）",
         "如果使用 API Key 请清空 App ID",
         true,
         "新版 API Key 无需填写",
         "4242",
         "seed-asr-streaming-2.0",
         "",
         true,
         {}},
        {"openai with an unknown stored model",
         T,
         {{u("transcribeProvider"), u(" OpenAI ")},
          {u("transcribeProvider.openai.model"), u("whisper-2")},
          {u("transcribeProvider.openai.baseURL"), u("https://elsewhere.example")}},
         "OpenAI",
         "API Key",
         "Base URL",
         "",
         false,
         "",
         "https://api.openai.com",
         "whisper-2",
         "",
         true,
         {u("whisper-2")}},
        {"custom recognizer",
         T,
         {{u("transcribeProvider"), kRelay},
          {u("customTranscribeProvidersV1"), relayRecord()},
          {u("transcribeProvider.") + kRelay + u(".baseURL"), u("https://asr.example/v1")}},
         "公司网关",
         "API Key",
         "Base URL",
         "",
         true,
         "请填写服务地址",
         "https://asr.example/v1",
         "",
         "添加自定义模型",
         true,
         {}},
        {"openai polishing",
         C,
         {{u("chatProvider"), u("openai")}},
         "OpenAI",
         nullptr,
         nullptr,
         nullptr,
         false,
         "无需填写",
         "",
         "gpt-4o-mini",
         "",
         true,
         {}},
        {"deepseek with a custom model",
         C,
         {{u("chatProvider"), u("deepseek")},
          {u("chatProvider.deepseek.model"), u("deepseek-r2")},
          {u("chatProvider.deepseek.customModels"), QVariantList{u("deepseek-r2"), u("deepseek-v4-flash")}}},
         "DeepSeek",
         nullptr,
         nullptr,
         nullptr,
         false,
         "",
         "https://api.deepseek.com",
         "deepseek-r2",
         "",
         true,
         {u("deepseek-r2")}},
        {"custom polishing",
         C,
         {{u("chatProvider"), kRelay},
          {u("customChatProvidersV1"), relayRecord("中转站")},
          {u("chatProvider.") + kRelay + u(".model"), u("relay-large")}},
         "中转站",
         nullptr,
         nullptr,
         nullptr,
         true,
         "请填写服务地址",
         "",
         "relay-large",
         "添加自定义模型",
         true,
         {u("relay-large")}},
    };
    // `restart()` gives every row its own keychain, home and window, so no stored setting or key
    // leaks into the next row.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        build(c.settings);
        const LXCCModelsPage::Card &shown = card(c.kind);
        EXPECT_EQ(shown.providerSelect->text(), u(c.providerTitle));
        if (c.keyLabel) {
            EXPECT_EQ(shown.keyLabel->text(), u(c.keyLabel));
            EXPECT_EQ(shown.baseLabel->text(), u(c.baseLabel));
            EXPECT_EQ(shown.keyLabel->toolTip(), u(c.labelTip));
            EXPECT_EQ(shown.baseLabel->toolTip(), u(c.labelTip));
        }
        // Only the rows whose base field holds an app id or a custom address expect it editable;
        // the other rows show a fixed address or nothing.
        EXPECT_EQ(shown.baseInput->editable(), c.baseEditable);
        EXPECT_EQ(shown.baseInput->placeholder(), u(c.basePlaceholder));
        EXPECT_EQ(shown.baseInput->text(), u(c.baseText));
        EXPECT_EQ(shown.modelSelect->text(), u(c.model));
        EXPECT_EQ(shown.modelSelect->textField()->placeholderText(), u(c.modelPlaceholder));
        EXPECT_EQ(shown.modelSelect->showsAddAction(), c.showsAdd);
        // A stored model that is not among the built-in models appears as a custom model. In the
        // deepseek row the stored list holds two names, but only the one missing from the
        // built-ins remains. The on-device row stores `x` and still expects an empty list.
        EXPECT_EQ(shown.modelSelect->customModels(), c.customModels);
        // Cross-checks the free function against the card: from the provider and the select's
        // built-in models it must derive the same custom list.
        EXPECT_EQ(LXCCStoredCustomModels(c.kind, shown.currentProvider, shown.modelSelect->builtInModels()),
                  c.customModels);
    }
}

// The key is trimmed before it is stored, an unchanged key skips the keychain, and an empty key
// removes the stored one.
TEST_F(ModelsPageFixture, KeysAreStoredTrimmedOnlyWhenChangedAndClearingRemovesThem) {
    build({{u("transcribeProvider"), u("openai")}});
    LXCCInputView *key = card(T).keyInput;
    // Leading spaces and a trailing newline are stripped, so both the keychain and the field hold
    // the bare key.
    endEditing(key, u("  sk-new\n"));
    EXPECT_EQ(storedKey(u("openai"), T), u("sk-new"));
    EXPECT_EQ(key->text(), u("sk-new"));
    EXPECT_EQ(settingsNotices, 1);

    // The same key again writes nothing: a refusing keychain goes unnoticed.
    keychain->setFailure(platform::InMemoryKeychain::Operation::Write,
                         platform::KeychainInteractionNotAllowed);
    // After trimming, this equals the stored key, so the keychain is never written and the
    // injected write failure raises no alert. The settings notice is still posted, so the count
    // rises to 2.
    endEditing(key, u("sk-new "));
    EXPECT_EQ(page->credentialAlert(), nullptr);
    EXPECT_EQ(settingsNotices, 2);

    // Clears the injected failure so that removing the key can succeed.
    keychain->setFailure(platform::InMemoryKeychain::Operation::Write, std::nullopt);
    endEditing(key, u(""));
    EXPECT_EQ(storedKey(u("openai"), T), u(""));
}

// Switching providers first saves the old provider's typed key and fields, then writes the active
// keys of both cards once, as one block at the end.
TEST_F(ModelsPageFixture, ProviderChangeSavesTheOldProviderThenWritesTheActiveSelectionOnce) {
    build({{u("transcribeProvider"), u("openai")}, {u("chatProvider"), u("deepseek")}});
    // `setText` does not end an edit, so nothing is saved yet; only the provider change below
    // stores this key.
    card(T).keyInput->setText(u("sk-openai"));
    choose(card(T).providerSelect, u("Groq"));
    EXPECT_EQ(storedKey(u("openai"), T), u("sk-openai"));
    EXPECT_EQ(card(T).currentProvider, u("groq"));
    EXPECT_EQ(card(T).keyInput->text(), u(""));
    EXPECT_EQ(settingsNotices, 1);
    // The expected tail of `writtenKeys`: transcription keys, then chat keys, then the shared base
    // URL and `mode`. Only the tail is compared, because saving the old provider writes other keys
    // first.
    const QStringList active{
        u("transcribeProvider"), u("transcribeBaseURL"), u("transcribeModel"), u("chatProvider"),
        u("chatBaseURL"),        u("polishModel"),       u("baseURL"),         u("mode")};
    ASSERT_GE(writtenKeys.size(), active.size());
    EXPECT_EQ(writtenKeys.mid(writtenKeys.size() - active.size()), active);
    EXPECT_EQ(defaults().string(u("transcribeProvider")), u("groq"));
    EXPECT_EQ(defaults().string(u("transcribeBaseURL")), u("https://api.groq.com/openai"));
    EXPECT_EQ(defaults().string(u("transcribeModel")), u("whisper-large-v3-turbo"));
    // The chat card was untouched, yet its base URL, model and the shared `baseURL` key are
    // written from the chat provider's built-in values.
    EXPECT_EQ(defaults().string(u("chatBaseURL")), u("https://api.deepseek.com"));
    EXPECT_EQ(defaults().string(u("baseURL")), u("https://api.deepseek.com"));
    EXPECT_EQ(defaults().string(u("polishModel")), u("deepseek-v4-flash"));
    EXPECT_EQ(defaults().string(u("mode")), u("flow"));
    // The old provider's base URL is stored as its built-in address when it is left.
    EXPECT_EQ(defaults().string(u("transcribeProvider.openai.baseURL")), u("https://api.openai.com"));
}

// For this provider the base input holds the app id. Ending an edit trims it and stores it under
// `appID`, while the base URL keys keep the built-in address.
TEST_F(ModelsPageFixture, VolcengineAppIdIsStoredTrimmedWhileTheBuiltInAddressIsActive) {
    build({{u("transcribeProvider"), u("volcengine-doubao")}});
    endEditing(card(T).baseInput, u("  4242 "));
    EXPECT_EQ(defaults().string(u("transcribeProvider.volcengine-doubao.appID")), u("4242"));
    EXPECT_EQ(defaults().string(u("transcribeProvider.volcengine-doubao.baseURL")),
              u("https://openspeech.bytedance.com"));
    EXPECT_EQ(defaults().string(u("transcribeBaseURL")), u("https://openspeech.bytedance.com"));
}

// A keychain that refuses the old provider's key blocks the provider change: the page shows an
// alert, keeps every field as typed, and writes no setting.
TEST_F(ModelsPageFixture, AKeyTheKeychainRefusesShowsTheAlertKeepsTheProviderAndWritesNothing) {
    build({{u("transcribeProvider"), u("openai")}});
    storeKey(u("openai"), T, u("sk-old"));
    keychain->setFailure(platform::InMemoryKeychain::Operation::Write,
                         platform::KeychainInteractionNotAllowed);
    card(T).keyInput->setText(u("sk-new"));
    // Cleared so that the check below sees only what the refused switch would have written.
    writtenKeys.clear();
    choose(card(T).providerSelect, u("Groq"));

    ASSERT_NE(page->credentialAlert(), nullptr);
    EXPECT_EQ(page->credentialAlert()->messageText(), u("API Key 未能保存到密钥环"));
    EXPECT_FALSE(page->credentialAlert()->informativeText().isEmpty());
    // The select is put back to the old provider, and `currentProvider` stays in step with it.
    EXPECT_EQ(card(T).providerSelect->text(), u("OpenAI"));
    EXPECT_EQ(card(T).currentProvider, u("openai"));
    EXPECT_EQ(card(T).keyInput->text(), u("sk-new"));
    // The key stored before the refusal survives; the typed key exists only in the field.
    EXPECT_EQ(storedKey(u("openai"), T), u("sk-old"));
    EXPECT_TRUE(writtenKeys.isEmpty()) << writtenKeys.join(u(", ")).toStdString();
    EXPECT_EQ(settingsNotices, 0);

    // A key edit that fails the same way posts nothing either.
    page->credentialAlert()->reject();
    endEditing(card(T).keyInput, u("sk-newer"));
    EXPECT_TRUE(writtenKeys.isEmpty());
    EXPECT_EQ(settingsNotices, 0);
}

// The on-device recognizer stores no key. Even with writes failing and text typed in the key
// field, leaving it raises no alert, and it saves a fixed model name with an empty custom list.
TEST_F(ModelsPageFixture, OnDeviceRecognizerStoresNoKeyAndAnEmptyModelList) {
    build({{u("transcribeProvider"), u("apple-speech")}});
    keychain->setFailure(platform::InMemoryKeychain::Operation::Write,
                         platform::KeychainInteractionNotAllowed);
    card(T).keyInput->setText(u("typed by mistake"));
    choose(card(T).providerSelect, u("OpenAI"));
    EXPECT_EQ(page->credentialAlert(), nullptr);
    EXPECT_EQ(card(T).currentProvider, u("openai"));
    EXPECT_EQ(defaults().string(u("transcribeProvider.apple-speech.model")), u("macOS Speech"));
    EXPECT_EQ(defaults().list(u("transcribeProvider.apple-speech.customModels")), QVariantList());
}

// Why the page opened, said at its top exactly while the on-device recognizer is chosen and
// cannot recognise the language; the cards stand below the notice.
TEST_F(ModelsPageFixture, TheNoticeSaysWhyWhileTheOnDeviceRecognizerCannotServeTheLanguage) {
    // `unservedLocale` is what the fixture reports as the language the on-device recognizer cannot
    // serve; an empty string means it can serve the language.
    const struct {
        const char *name;
        QString provider;
        QString unservedLocale;
        bool shown;
    } cases[] = {
        {"on-device recognizer, Chinese", u("apple-speech"), u("zh-CN"), true},
        {"on-device recognizer, English", u("apple-speech"), QString(), false},
        {"cloud recognizer", u("openai"), u("zh-CN"), false},
        {"local engine", u("lx-local-b"), u("zh-CN"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Set before `build()`, because the fixture answers with this value only in the next
        // build.
        onDeviceUnservedLocale = c.unservedLocale;
        build({{u("transcribeProvider"), c.provider}});
        const LXCCModelsNoticeView *notice = page->onDeviceNotice();
        EXPECT_EQ(notice->isVisible(), c.shown);
        const QRect asr = card(T).view->geometry();
        if (!c.shown) {
            // With the notice hidden, the recognizer card sits at the very top.
            EXPECT_EQ(asr.y(), 0);
            continue;
        }
        // What to do, and where the language is set: the settings file, by its place.
        const QString text = notice->text();
        EXPECT_TRUE(
            text.startsWith(u("本机识别只能识别英语，无法识别当前语言（zh-CN），所以录音无法开始。"
                              "请在下方选择云端转写服务并填写它的 API Key；或改用英语：退出 Brindlecove，")))
            << text.toStdString();
        // The message refers to the settings file by its file name alone, taken from the standard
        // domain's path.
        EXPECT_TRUE(text.contains(QFileInfo(platform::Defaults::standard().filePath()).fileName() +
                                  u(" 中把 \"language\" 设为 \"en\"，再重新打开。")))
            << text.toStdString();
        EXPECT_EQ(notice->geometry().y(), 0);
        EXPECT_EQ(notice->geometry().left(), asr.left());
        EXPECT_EQ(notice->geometry().width(), asr.width());
        // The notice is sized to its height-for-width at its current width, so its text is not
        // clipped.
        EXPECT_EQ(notice->height(), notice->heightForWidth(notice->width()));
        // `bottom()` of a `QRect` is its last row, so `bottom() + 1 + 20` leaves a 20-point gap
        // under the notice. The same gap separates the two cards.
        EXPECT_EQ(asr.y(), notice->geometry().bottom() + 1 + 20);
        EXPECT_EQ(card(C).view->y(), asr.bottom() + 1 + 20);
    }

    // Choosing a cloud recognizer answers the notice; choosing the on-device one again brings
    // it back.
    choose(card(T).providerSelect, u("OpenAI"));
    // The last row was built with the locale `zh-CN`, so choosing a cloud recognizer hides the
    // notice and returning to the on-device one shows it again.
    EXPECT_FALSE(page->onDeviceNotice()->isVisible());
    EXPECT_EQ(card(T).view->y(), 0);
    choose(card(T).providerSelect, u("本机识别"));
    EXPECT_TRUE(page->onDeviceNotice()->isVisible());
    EXPECT_GT(card(T).view->y(), page->onDeviceNotice()->geometry().bottom());
}

// A refused dictation opens the page on what it wants: a missing key's field, or the
// recognizer's provider when the on-device recognizer cannot serve the language. The control
// is scrolled into view from wherever the page was left and focused, below the notice too.
TEST_F(ModelsPageFixture, TheControlARefusedDictationWantsIsBroughtIntoViewAndFocused) {
    using F = LXModelsPageField;
    // Each row names the field a refused dictation asks for, the recognizer to build with, the
    // unserved locale and the window size. The large window checks the scrolling when more of the
    // page fits.
    const struct {
        const char *name;
        F field;
        QString recognizer;
        QString unservedLocale;
        QSize size;
    } cases[] = {
        {"polish key below the notice", F::ChatAPIKey, u("apple-speech"), u("zh-CN"), {980, 620}},
        {"polish key, large window", F::ChatAPIKey, u("apple-speech"), u("zh-CN"), {1680, 1050}},
        {"recognizer key", F::TranscribeAPIKey, u("openai"), QString(), {980, 620}},
        {"recognizer's provider below the notice",
         F::TranscribeProvider,
         u("apple-speech"),
         u("zh-CN"),
         {980, 620}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        onDeviceUnservedLocale = c.unservedLocale;
        build({{u("transcribeProvider"), c.recognizer}});
        // Resized before `layOut()` so the scroll range matches the window size.
        harness->controller->window()->resize(c.size);
        layOut();
        auto *scroll = view->findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        // Left at the other end, as after typing in the other card.
        QScrollBar *bar = scroll->verticalScrollBar();
        // The chat key lies low on the page, so the bar starts at the top for it and at the bottom
        // for the other rows; `showField` must scroll either way.
        bar->setValue(c.field == F::ChatAPIKey ? bar->minimum() : bar->maximum());
        page->showField(c.field);
        const LXCCProviderKind kind = c.field == F::ChatAPIKey ? C : T;
        const QWidget *row = card(kind).keyInput;
        // `activeField()` is the inner widget that takes focus, which is what the window's
        // `focusWidget()` reports.
        const QWidget *focused = card(kind).keyInput->activeField();
        if (c.field == F::TranscribeProvider) {
            row = card(T).providerSelect;
            focused = card(T).providerSelect->menuButton();
        }
        // Maps the row's origin into viewport coordinates, so containment is checked against what
        // is actually visible.
        const QRect shown(row->mapTo(scroll->viewport(), QPoint()), row->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
            << shown.y() << "+" << shown.height() << " in " << scroll->viewport()->height();
        EXPECT_EQ(harness->controller->window()->focusWidget(), focused);
    }

    // The window's own way there: the models page comes up with that control, and with the
    // notice that says why.
    const struct {
        F field;
        std::function<QWidget *(QWidget *modelsPage)> focused;
    } routes[] = {
        {F::ChatAPIKey,
         [](QWidget *modelsPage) {
             QList<LXCCInputView *> keys;
             for (LXCCInputView *input : modelsPage->findChildren<LXCCInputView *>())
                 if (input->secureDisplay())
                     keys << input;
             // The two secure-display inputs are the key fields, and the second one found is taken
             // to be the chat key. Any other count gives null, which fails the assertion.
             return keys.size() == 2 ? keys[1]->activeField() : nullptr;
         }},
        {F::TranscribeProvider,
         [](QWidget *modelsPage) {
             const QList<LXCCModelSelectView *> selects = modelsPage->findChildren<LXCCModelSelectView *>();
             return selects.isEmpty() ? nullptr : static_cast<QWidget *>(selects.first()->menuButton());
         }},
    };
    for (const auto &route : routes) {
        // Starts from another page so that `showModelsField` has to switch pages.
        harness->controller->showPage(LXCCPageOverview);
        harness->controller->showModelsField(route.field);
        EXPECT_EQ(harness->controller->currentPageIdentifier(), LXCCPageModels);
        QWidget *modelsPage = harness->controller->page(LXCCPageModels);
        // The notice is visible here because the harness was last built with the on-device
        // recognizer and an unserved locale.
        const auto *notice = modelsPage->findChild<QWidget *>(u("models-on-device-notice"));
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        const QWidget *focused = route.focused(modelsPage);
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(harness->controller->window()->focusWidget(), focused);
    }
}

// A revealed key is masked again when the provider changes; the frame's own page masks its keys
// when the window closes.
TEST_F(ModelsPageFixture, ARevealedKeyIsMaskedOnProviderChangeAndWhenTheWindowCloses) {
    build({{u("chatProvider"), u("deepseek")}});
    LXCCInputView *key = card(C).keyInput;
    key->toggleReveal();
    ASSERT_TRUE(key->revealsSecureText());
    choose(card(C).providerSelect, u("OpenRouter"));
    EXPECT_FALSE(key->revealsSecureText());

    // The frame's own page masks its keys when the window closes.
    QList<LXCCInputView *> frameKeys;
    for (LXCCInputView *input : harness->controller->page(LXCCPageModels)->findChildren<LXCCInputView *>())
        if (input->secureDisplay())
            frameKeys << input;
    // The frame's models page must have exactly two secure inputs, one per card.
    ASSERT_EQ(frameKeys.size(), 2);
    for (LXCCInputView *input : frameKeys)
        input->toggleReveal();
    harness->controller->window()->close();
    for (LXCCInputView *input : frameKeys)
        EXPECT_FALSE(input->revealsSecureText());
}

// Deleting a custom provider from the recognizer card removes its transcription key and settings.
// Its chat-side values and the other custom provider's key stay.
TEST_F(ModelsPageFixture, DeletingACustomProviderRemovesItsKeysAndSettings) {
    const QString other = u("custom-bbbbbbbb-0000-0000-0000-000000000002");
    build({{u("transcribeProvider"), kRelay},
           {u("customTranscribeProvidersV1"),
            relayRecord() + QVariantList{QVariantMap{{u("id"), other}, {u("name"), u("备用")}}}},
           {u("transcribeProvider.") + kRelay + u(".baseURL"), u("https://asr.example")},
           {u("transcribeProvider.") + kRelay + u(".customModels"), QVariantList{u("m1")}},
           {u("chatProvider.") + kRelay + u(".model"), u("kept")}});
    storeKey(kRelay, T, u("sk-relay"));
    storeKey(kRelay, C, u("sk-chat-side"));
    storeKey(other, T, u("sk-other"));
    // Deletes by the title from `relayRecord()`'s default name, which is the provider currently
    // chosen.
    card(T).providerSelect->performConfirmedCustomModelDeletion(u("公司网关"));

    // With the chosen provider gone, the card moves to another provider, and only the second
    // custom record stays in the list.
    EXPECT_EQ(card(T).currentProvider, u("aliyun-qwen"));
    EXPECT_EQ(card(T).providerSelect->customModels(), QStringList{u("备用")});
    EXPECT_EQ(storedKey(kRelay, T), u(""));
    // Reads the raw keychain item to check that deletion leaves no tombstone for the removed key.
    const std::optional<LXCredentialPayload> item = LXCredentialStore::payloadFromData(
        *keychain->item(LXCredentialStoreService, LXCredentialStoreAccount), nullptr);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->credentials.contains(
        LXCredentialStore::credentialKeyForProvider(kRelay, LXProviderCredentialPurposeTranscribe)));
    EXPECT_FALSE(item->tombstones.contains(
        LXCredentialStore::credentialKeyForProvider(kRelay, LXProviderCredentialPurposeTranscribe)));
    // All four per-provider fields are gone for the transcription side. A field that was never
    // stored, such as `appID`, is simply absent.
    for (const char *field : {"baseURL", "model", "appID", "customModels"})
        EXPECT_FALSE(defaults().hasStoredValue(u("transcribeProvider.") + kRelay + u(".") + u(field)))
            << field;
    EXPECT_EQ(storedKey(kRelay, C), u("sk-chat-side"));
    EXPECT_EQ(defaults().string(u("chatProvider.") + kRelay + u(".model")), u("kept"));
    EXPECT_EQ(storedKey(other, T), u("sk-other"));
}

// Adding or deleting custom models stores the list and the chosen model at once without posting a
// settings notice. Choosing a typed model saves the fields, and that does post one.
TEST_F(ModelsPageFixture, ModelListEditsAreStoredWithoutANotice) {
    build({{u("chatProvider"), kRelay}, {u("customChatProvidersV1"), relayRecord()}});
    LXCCModelSelectView *models = card(C).modelSelect;
    models->setCustomModels({u("relay-small"), u("relay-large")});
    models->setText(u("relay-large"));
    models->performConfirmedCustomModelDeletion(u("relay-small"));
    EXPECT_EQ(defaults().list(u("chatProvider.") + kRelay + u(".customModels")),
              QVariantList{u("relay-large")});
    EXPECT_EQ(defaults().string(u("chatProvider.") + kRelay + u(".model")), u("relay-large"));
    EXPECT_EQ(settingsNotices, 0);

    // A typed model of a custom provider joins its list when the fields are saved.
    models->setCustomModels({});
    choose(models, u("relay-xl"));
    EXPECT_EQ(defaults().list(u("chatProvider.") + kRelay + u(".customModels")), QVariantList{u("relay-xl")});
    EXPECT_EQ(defaults().string(u("polishModel")), u("relay-xl"));
    EXPECT_EQ(settingsNotices, 1);
}

// The preview store keeps credentials in memory only. The keychain is set to fail both reads and
// writes to show that it is never used.
TEST_F(ModelsPageFixture, PreviewCredentialsStartEmptyAndKeepChangesInMemory) {
    const std::shared_ptr<LXCCModelsCredentials> memory = LXCCModelsCredentials::inMemory();
    keychain->setFailure(platform::InMemoryKeychain::Operation::Read,
                         platform::KeychainInteractionNotAllowed);
    keychain->setFailure(platform::InMemoryKeychain::Operation::Write,
                         platform::KeychainInteractionNotAllowed);
    EXPECT_EQ(memory->credential(u("openai"), T), u(""));
    // The value is trimmed, keys are kept separately per kind, and the keychain item is never
    // created.
    EXPECT_TRUE(memory->setCredential(u(" sk "), u("openai"), T, nullptr));
    EXPECT_EQ(memory->credential(u("openai"), T), u("sk"));
    EXPECT_EQ(memory->credential(u("openai"), C), u(""));
    EXPECT_FALSE(keychain->item(LXCredentialStoreService, LXCredentialStoreAccount).has_value());
}

// The page with a cloud recognizer, a custom recognizer and the on-device one, light and
// dark; written as PNG to $BRINDLECOVE_RENDER_DIR when set.
TEST_F(ModelsPageFixture, RendersCloudCustomAndOnDeviceProvidersLightAndDark) {
    // When `BRINDLECOVE_RENDER_DIR` is unset, the images are still rendered and checked but not
    // saved.
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    const struct {
        const char *name;
        QVariantMap settings;
        // Defaults for rows that give only a name and settings: the smaller window and no unserved
        // locale.
        QSize size = {980, 620};
        QString unservedLocale = {};
    } states[] = {
        {"cloud", {{u("transcribeProvider"), u("volcengine-doubao")}, {u("chatProvider"), u("deepseek")}}},
        {"wide", {{u("transcribeProvider"), u("openai")}, {u("chatProvider"), u("deepseek")}}, {1440, 900}},
        {"custom",
         {{u("transcribeProvider"), kRelay},
          {u("customTranscribeProvidersV1"), relayRecord()},
          {u("transcribeProvider.") + kRelay + u(".baseURL"), u("https://asr.example/v1")},
          {u("transcribeProvider.") + kRelay + u(".model"), u("whisper-large")},
          {u("chatProvider"), u("openai")}}},
        {"on-device", {{u("transcribeProvider"), u("apple-speech")}}},
        {"on-device-chinese", {{u("transcribeProvider"), u("apple-speech")}}, {980, 620}, u("zh-CN")},
        {"on-device-chinese-large", {{u("transcribeProvider"), u("apple-speech")}}, {1680, 1050}, u("zh-CN")},
    };
    // The appearance is saved here so it can be restored after the loop switches between light and
    // dark.
    const platform::AppearanceMode previous = platform::applicationAppearance();
    for (const auto &state : states) {
        restart();
        onDeviceUnservedLocale = state.unservedLocale;
        build(state.settings);
        harness->controller->window()->resize(state.size);
        layOut();
        // Providers that need a key get one stored, and their fields are reloaded so the rendering
        // shows a filled key field.
        if (LXCCTranscribeProviderNeedsAPIKey(card(T).currentProvider)) {
            storeKey(card(T).currentProvider, T, u("sk-0123456789"));
            page->reloadModelsASRFieldsForProvider(card(T).currentProvider);
        }
        for (const bool dark : {false, true}) {
            LXCCSetAppearanceMode(dark ? platform::AppearanceMode::Dark : platform::AppearanceMode::Light);
            LXCCWindow *window = harness->controller->window();
            QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
            // The premultiplied image starts with undefined contents, so it is cleared before the
            // window paints into it.
            image.fill(Qt::transparent);
            window->render(&image);
            ASSERT_FALSE(image.isNull());
            if (!folder.isEmpty()) {
                ASSERT_TRUE(image.save(QDir(folder).filePath(
                    u("controlcenter-models-%1-%2.png").arg(u(state.name), dark ? u("dark") : u("light")))));
            }
        }
    }
    LXCCSetAppearanceMode(previous);
}

} // namespace
} // namespace modelstest
