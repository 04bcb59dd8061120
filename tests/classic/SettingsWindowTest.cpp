/*
 * Tests LXSettingsWindowController over a TestStore and a HeldConnectionTests double, which blocks
 * each connection test on its worker thread until the test answers it. The fixture opens
 * controllers whose alerts are collected into a list, and stores keys through the same store the
 * controller reads. The cases cover key masking and reveal, the provider menus and per-provider
 * values, and the polish level with its custom prompt. They also cover save order and keychain
 * failure, connection tests and their late answers, a read-only store, and input focus borders.
 */
#include "ClassicTestSupport.h"

#include "classic/LXClassicControls.h"
#include "classic/LXClassicFormWidgets.h"
#include "classic/LXConnectionTestButton.h"
#include "classic/LXEyeButton.h"
#include "classic/LXProviderMenus.h"
#include "classic/LXSettingsWindowController.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsKeys.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using classictest::TestStore;
using Controller = LXSettingsWindowController;

constexpr auto kTranscribe = LXProviderCredentialPurposeTranscribe;
constexpr auto kChat = LXProviderCredentialPurposeChat;

// Converts UTF-8 literals such as the menu titles into QString.
QString q(const char *text) {
    return QString::fromUtf8(text);
}

// Connection tests that hold every call until the test lets it answer.
class HeldConnectionTests : public LXProviderConnectionTests {
public:
    // Records the arguments of one call, so tests can check which provider, key and model were
    // tested.
    struct Call {
        bool transcribe;
        QString provider, key, baseURL, model;
    };

    // Wakes any worker still waiting in held(), so none stays blocked on a condition variable that
    // is being destroyed.
    ~HeldConnectionTests() override { releaseAll(); }

    LXConnectionTestOutcome testTranscribeConnection(const QString &provider, const QString &key,
                                                     const QString &baseURL, const QString &model) override {
        return held({true, provider, key, baseURL, model});
    }
    LXConnectionTestOutcome testChatConnection(const QString &provider, const QString &key,
                                               const QString &baseURL, const QString &model) override {
        return held({false, provider, key, baseURL, model});
    }

    // Lets the oldest waiting call answer.
    void answer(LXConnectionTestOutcome outcome) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(outcome));
        changed_.notify_all();
    }
    // Wakes every waiting call and every later one; a call that finds no queued answer returns a
    // default-constructed outcome.
    void releaseAll() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Returns a copy made under the lock, so the test thread can read it while workers append.
    std::vector<Call> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    // The call is recorded before waiting, so calls() shows it as soon as it arrives. The
    // predicate guards against spurious wakeups. Whichever waiting thread wakes first takes the
    // front answer, so a test with two calls held accepts either outcome for a section.
    LXConnectionTestOutcome held(Call call) {
        std::unique_lock lock(mutex_);
        calls_.push_back(std::move(call));
        changed_.wait(lock, [this] { return released_ || !answers_.empty(); });
        if (answers_.empty())
            return {};
        LXConnectionTestOutcome outcome = answers_.front();
        answers_.erase(answers_.begin());
        return outcome;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
    std::vector<LXConnectionTestOutcome> answers_;
    bool released_ = false;
};

class SettingsWindowTest : public testing::Test {
protected:
    std::shared_ptr<TestStore> store = std::make_shared<TestStore>();
    std::shared_ptr<HeldConnectionTests> tests = std::make_shared<HeldConnectionTests>();
    // Each alert is kept as "message / info".
    QStringList alerts;

    // A test that ends with a connection test still held lets it finish.
    void TearDown() override { tests->releaseAll(); }

    // Replaces the alert presenter, so a failure adds to alerts and shows no dialog.
    std::unique_ptr<Controller> open() {
        auto controller = std::make_unique<Controller>(store, tests);
        controller->setAlertPresenter([this](const QString &message, const QString &info) {
            alerts.append(message + QStringLiteral(" / ") + info);
        });
        return controller;
    }
    // Writes through TestStore::setCredential, so these writes count toward credentialWrites.
    void storeKey(const char *provider, LXProviderCredentialPurpose purpose, const QString &key) {
        ASSERT_TRUE(store->setCredential(key, q(provider), purpose, nullptr));
    }
    // Selects by the shown title; the assertion prints a title the menu lacks.
    static void choose(QComboBox *popup, const QString &title) {
        const int index = popup->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        popup->setCurrentIndex(index);
    }
    static void type(QLineEdit *field, const QString &text) {
        field->setText(text);
        // setText does not emit textEdited, so the signal is emitted by hand to reach the
        // controller as a user edit would.
        emit field->textEdited(text);
    }
};

TEST_F(SettingsWindowTest, MaskedKeysShowBulletsBetween18And42) {
    const struct {
        int length;
        int bullets;
    } cases[] = {{0, 18}, {5, 18}, {18, 18}, {30, 30}, {42, 42}, {60, 42}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        // Every case overwrites the same provider's key and opens a new controller on it.
        storeKey("openai", kTranscribe, QString(c.length, u'k'));
        store->set(LXTranscribeProviderDefaultsKey, QStringLiteral("openai"));
        auto controller = open();
        const LXTextField *field = controller->transcribeSection().apiKeyField;
        EXPECT_EQ(field->text(), QString(c.bullets, u'•'));
        EXPECT_EQ(field->objectName(), QStringLiteral("masked-api-key"));
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_EQ(field->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(field->text().contains(u'k'));
    }
}

TEST_F(SettingsWindowTest, ARevealedKeyEditedAndHiddenAgainIsTheOneSaved) {
    store->set(LXChatProviderDefaultsKey, QStringLiteral("deepseek"));
    storeKey("deepseek", kChat, QStringLiteral("sk-old"));
    auto controller = open();
    Controller::Section &chat = controller->chatSection();
    controller->toggleAPIKeyVisibility(chat);
    EXPECT_TRUE(chat.apiKeyRevealButton->eyeOpen());
    EXPECT_EQ(chat.apiKeyField->text(), QStringLiteral("sk-old"));
    type(chat.apiKeyField, QStringLiteral("sk-new-key"));
    controller->toggleAPIKeyVisibility(chat);
    EXPECT_FALSE(chat.apiKeyRevealButton->eyeOpen());
    // The edited key has 10 characters, and the mask still shows the minimum of 18 bullets.
    EXPECT_EQ(chat.apiKeyField->text(), QString(18, u'•'));
    controller->save();
    // Saving after the field was masked again stores the edited key, not the mask.
    EXPECT_EQ(store->credential(QStringLiteral("deepseek"), kChat), QStringLiteral("sk-new-key"));
}

TEST_F(SettingsWindowTest, ProviderMenusShowTheStoredProviderAndSaveKeepsIt) {
    const struct {
        bool transcribe;
        const char *stored; // nullptr: nothing stored
        const char *shown;
        const char *saved;
    } cases[] = {
        {false, "deepseek", "DeepSeek", "deepseek"},
        {false, "volcengine-ark", "火山引擎", "volcengine-ark"},
        {false, "OpenAI", "OpenAI", "openai"},
        {true, "volcengine-doubao", "火山引擎", "volcengine-doubao"},
        {true, "groq", "Groq", "groq"},
        {true, nullptr, "本机识别", "apple-speech"},
        // Providers the menus do not offer are shown by their own name and kept as they are.
        {false, nullptr, "Comfly", "comfly"},
        {false, "comfly", "Comfly", "comfly"},
        {false, "yunwu", "Yunwu", "yunwu"},
        {false, "custom-relay-7", "custom-relay-7", "custom-relay-7"},
        {false, "apple-speech", "本机识别", "apple-speech"},
        {true, "aqua", "Aqua Avalon", "aqua"},
        {true, "custom-mine", "custom-mine", "custom-mine"},
        {true, "lx-local-a", "本地转写渠道 A", "lx-local-a"},
        {true, "volcengine-ark", "volcengine-ark", "volcengine-ark"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.transcribe ? "transcribe " : "chat ") + (c.stored ? c.stored : "(none)"));
        const QString key = c.transcribe ? LXTranscribeProviderDefaultsKey : LXChatProviderDefaultsKey;
        store->set(key, c.stored ? QVariant(q(c.stored)) : QVariant());
        auto controller = open();
        Controller::Section &section =
            c.transcribe ? controller->transcribeSection() : controller->chatSection();
        EXPECT_EQ(section.providerPopup->currentText(), q(c.shown));
        EXPECT_EQ(section.currentProvider, q(c.saved));
        controller->save();
        EXPECT_EQ(store->stored(key).toString(), q(c.saved));
    }
}

TEST_F(SettingsWindowTest, StoredLevelPicksTheItemAndSaveWritesItsLevel) {
    const struct {
        QVariant stored;
        int item;
        qint64 saved;
        bool editor;
    } cases[] = {{QVariant(), 0, 1, false}, {5, 0, 1, false}, {2, 1, 2, false},
                 {7, 1, 2, false},          {9, 2, 3, false}, {11, 3, 11, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        store->set(LXPolishLevelDefaultsKey, c.stored);
        auto controller = open();
        EXPECT_EQ(controller->levelPopup()->currentIndex(), c.item);
        EXPECT_EQ(controller->customPromptVisible(), c.editor);
        EXPECT_EQ(controller->window()->height(), c.editor ? 718 : 610);
        EXPECT_EQ(controller->customPromptScrollView()->isHidden(), !c.editor);
        controller->save();
        EXPECT_EQ(store->stored(LXPolishLevelDefaultsKey).toLongLong(), c.saved);
        // Every save also writes the mode as "flow", whatever level was chosen.
        EXPECT_EQ(store->stored(LXModeDefaultsKey).toString(), QStringLiteral("flow"));
    }
}

TEST_F(SettingsWindowTest, TheCustomLevelGrowsTheWindowAtTheBottomOnly) {
    store->set(LXCustomPolishPromptDefaultsKey, QStringLiteral("只改错别字"));
    auto controller = open();
    QWidget *window = controller->window();
    // Moved first, so the test can check that growing keeps the top-left corner in place.
    window->move(100, 200);
    const QRect formBefore = controller->formContainer()->geometry();
    controller->levelPopup()->setCurrentIndex(3);
    controller->levelPopupChanged();
    EXPECT_EQ(window->size(), QSize(640, 718));
    EXPECT_EQ(window->pos(), QPoint(100, 200));
    EXPECT_EQ(controller->formContainer()->geometry(), formBefore);
    // The editor fills the band between the level row and the lower separator.
    EXPECT_EQ(controller->customPromptScrollView()->geometry(), QRect(164, 718 - 98 - 96, 440, 96));
    EXPECT_FALSE(controller->customPromptScrollView()->isHidden());
    // A repeated change with the custom item still selected does not grow the window again.
    controller->levelPopupChanged();
    EXPECT_EQ(window->size(), QSize(640, 718));
    controller->levelPopup()->setCurrentIndex(1);
    controller->levelPopupChanged();
    EXPECT_EQ(window->size(), QSize(640, 610));
    EXPECT_TRUE(controller->customPromptScrollView()->isHidden());
    controller->levelPopup()->setCurrentIndex(3);
    controller->levelPopupChanged();
    controller->save();
    EXPECT_EQ(store->stored(LXPolishLevelDefaultsKey).toLongLong(), 11);
    // The saved prompt is the one loaded from the store, since nothing edited it.
    EXPECT_EQ(store->stored(LXCustomPolishPromptDefaultsKey).toString(), QStringLiteral("只改错别字"));
}

// Switching provider writes the old provider's key, base URL and model under per-provider keys.
// The new provider shows its defaults with an empty key, and switching back restores the values
// written before.
TEST_F(SettingsWindowTest, ChangingProviderStoresTheOldOnesValuesAndShowsThemAgain) {
    store->set(LXChatProviderDefaultsKey, QStringLiteral("deepseek"));
    auto controller = open();
    Controller::Section &chat = controller->chatSection();
    EXPECT_EQ(chat.baseURLField->text(),
              LXProviderBaseURL(QStringLiteral("deepseek"), QStringLiteral("chat")));
    controller->toggleAPIKeyVisibility(chat);
    type(chat.apiKeyField, QStringLiteral("sk-deep"));
    type(chat.baseURLField, QStringLiteral("https://relay.example/v1"));
    type(controller->polishModelField(), QStringLiteral("deepseek-reasoner"));
    choose(chat.providerPopup, QStringLiteral("OpenAI"));
    controller->providerChanged(chat);
    EXPECT_EQ(store->credential(QStringLiteral("deepseek"), kChat), QStringLiteral("sk-deep"));
    EXPECT_EQ(store->stored(QStringLiteral("chatProvider.deepseek.baseURL")).toString(),
              QStringLiteral("https://relay.example/v1"));
    EXPECT_EQ(store->stored(QStringLiteral("chatProvider.deepseek.model")).toString(),
              QStringLiteral("deepseek-reasoner"));
    EXPECT_EQ(chat.currentProvider, QStringLiteral("openai"));
    EXPECT_EQ(chat.apiKeyField->text(), QStringLiteral(""));
    EXPECT_EQ(controller->polishModelField()->text(), LXProviderChatModel(QStringLiteral("openai")));
    choose(chat.providerPopup, QStringLiteral("DeepSeek"));
    controller->providerChanged(chat);
    EXPECT_EQ(chat.apiKeyField->text(), QStringLiteral("sk-deep"));
    EXPECT_EQ(chat.baseURLField->text(), QStringLiteral("https://relay.example/v1"));
    EXPECT_EQ(controller->polishModelField()->text(), QStringLiteral("deepseek-reasoner"));
    // Closing writes nothing more, but what the change stored stays.
    controller->closeWindow();
    // The selected provider is written only by save, so the stored choice is still the first one.
    EXPECT_EQ(store->stored(LXChatProviderDefaultsKey).toString(), QStringLiteral("deepseek"));
    EXPECT_EQ(store->announcements, 0);
}

// Save writes sections in order and stops at the first key the keychain refuses.
TEST_F(SettingsWindowTest, AKeyThatCannotBeStoredStopsSaveAfterTheSectionsBefore) {
    store->set(LXTranscribeProviderDefaultsKey, QStringLiteral("openai"));
    store->set(LXChatProviderDefaultsKey, QStringLiteral("deepseek"));
    auto controller = open();
    controller->window()->show();
    Controller::Section &transcribe = controller->transcribeSection();
    controller->toggleAPIKeyVisibility(transcribe);
    type(transcribe.apiKeyField, QStringLiteral("sk-transcribe"));
    type(transcribe.baseURLField, QStringLiteral("https://asr.example/v1"));
    Controller::Section &chat = controller->chatSection();
    controller->toggleAPIKeyVisibility(chat);
    type(chat.apiKeyField, QStringLiteral("sk-chat"));
    // The keychain accepts the first write (the transcription key) and refuses the next.
    store->failCredentialWritesAfter = 1;
    controller->save();
    EXPECT_EQ(store->credential(QStringLiteral("openai"), kTranscribe), QStringLiteral("sk-transcribe"));
    EXPECT_EQ(store->stored(QStringLiteral("transcribeProvider.openai.baseURL")).toString(),
              QStringLiteral("https://asr.example/v1"));
    // The shared transcription base URL is written later in save than the per-provider one, so the
    // stop leaves it unwritten.
    EXPECT_FALSE(store->stored(LXTranscribeBaseURLDefaultsKey).isValid());
    EXPECT_FALSE(store->stored(LXModeDefaultsKey).isValid());
    EXPECT_FALSE(store->stored(LXPolishLevelDefaultsKey).isValid());
    EXPECT_EQ(store->announcements, 0);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().startsWith(QStringLiteral("API Key 未能保存到密钥环 / ")));
    EXPECT_FALSE(alerts.first().contains(QStringLiteral("sk-chat")));
    // The window was shown above, so this check tells that a failed save keeps it open.
    EXPECT_TRUE(controller->window()->isVisible());
    controller->window()->close();
}

TEST_F(SettingsWindowTest, SaveWritesEverySettingAndAnnouncesIt) {
    store->set(LXTranscribeProviderDefaultsKey, QStringLiteral("groq"));
    store->set(LXChatProviderDefaultsKey, QStringLiteral("openai"));
    auto controller = open();
    // The trailing space is kept, since save stores this base URL exactly as typed.
    type(controller->transcribeSection().baseURLField, QStringLiteral("https://asr.example/v1 "));
    type(controller->chatSection().baseURLField, QStringLiteral("https://chat.example/v1"));
    type(controller->polishModelField(), QStringLiteral("gpt-mini"));
    controller->save();
    const struct {
        const QString &key;
        QString value;
    } expected[] = {
        {LXTranscribeProviderDefaultsKey, QStringLiteral("groq")},
        {LXTranscribeBaseURLDefaultsKey, QStringLiteral("https://asr.example/v1 ")},
        {LXTranscribeModelDefaultsKey, LXProviderTranscribeModel(QStringLiteral("groq"))},
        {LXChatProviderDefaultsKey, QStringLiteral("openai")},
        {LXChatBaseURLDefaultsKey, QStringLiteral("https://chat.example/v1")},
        {LXBaseURLDefaultsKey, QStringLiteral("https://chat.example/v1")},
        {LXPolishModelDefaultsKey, QStringLiteral("gpt-mini")},
        {LXModeDefaultsKey, QStringLiteral("flow")},
        {LXCustomPolishPromptDefaultsKey, QStringLiteral("")},
    };
    for (const auto &e : expected)
        EXPECT_EQ(store->stored(e.key).toString(), e.value) << e.key.toStdString();
    // A complete save announces the change exactly once.
    EXPECT_EQ(store->announcements, 1);
}

TEST_F(SettingsWindowTest, TheCustomModelEntryAsksForANameAndAnEmptyOneSavesTheDefault) {
    store->set(LXTranscribeProviderDefaultsKey, QStringLiteral("openai"));
    auto controller = open();
    QComboBox *combo = controller->transcribeModelCombo();
    const int custom = combo->findText(QStringLiteral("自定义"));
    ASSERT_GE(custom, 0);
    combo->setCurrentIndex(custom);
    controller->transcribeModelSelected();
    // Choosing the custom entry empties the combo's text so a model name can be typed.
    EXPECT_EQ(combo->currentText(), QStringLiteral(""));
    controller->save();
    // Saving with no name typed stores the canonical identifier of the provider's default
    // transcription model.
    EXPECT_EQ(store->stored(LXTranscribeModelDefaultsKey).toString(),
              LXCanonicalTranscribeModelIdentifier(QStringLiteral("openai"),
                                                   LXProviderTranscribeModel(QStringLiteral("openai"))));
}

TEST_F(SettingsWindowTest, OnlyTheNewestTestOfASectionReachesItsButton) {
    store->set(LXChatProviderDefaultsKey, QStringLiteral("deepseek"));
    storeKey("deepseek", kChat, QStringLiteral("sk-chat"));
    auto controller = open();
    Controller::Section &chat = controller->chatSection();
    Controller::Section &transcribe = controller->transcribeSection();
    controller->testConnection(chat);
    controller->testConnection(transcribe);
    EXPECT_EQ(chat.connectionTestButton->connectionState(), LXConnectionTestButton::Testing);
    // Both tests run on worker threads, and runUntil keeps the event loop turning until both calls
    // have reached the double.
    ASSERT_TRUE(runUntil([&] { return tests->calls().size() == 2; }));
    const auto calls = tests->calls();
    const auto chatCall =
        std::find_if(calls.begin(), calls.end(), [](const auto &c) { return !c.transcribe; });
    ASSERT_NE(chatCall, calls.end());
    EXPECT_EQ(chatCall->provider, QStringLiteral("deepseek"));
    EXPECT_EQ(chatCall->key, QStringLiteral("sk-chat"));
    // Editing the polish model while its test runs: idle at once, and the late answer is dropped.
    type(controller->polishModelField(), QStringLiteral("deepseek-reasoner"));
    // Editing the model of the section under test returns it to Idle at once, while the other
    // section keeps testing.
    EXPECT_EQ(chat.connectionTestButton->connectionState(), LXConnectionTestButton::Idle);
    EXPECT_EQ(transcribe.connectionTestButton->connectionState(), LXConnectionTestButton::Testing);
    tests->answer({true, {}});
    tests->answer({false, QStringLiteral("401 无效的 Key")});
    // The wait ends once transcribe leaves Testing (1); processEvents then delivers any chat
    // answer still queued, so the check after it sees that answer dropped.
    ASSERT_TRUE(runUntil([&] { return transcribe.connectionTestButton->connectionState() != 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(chat.connectionTestButton->connectionState(), LXConnectionTestButton::Idle);
    const int transcribeState = transcribe.connectionTestButton->connectionState();
    EXPECT_TRUE(transcribeState == LXConnectionTestButton::Succeeded ||
                transcribeState == LXConnectionTestButton::Failed);
}

TEST_F(SettingsWindowTest, AFailedTestShowsItsReasonInTheTooltip) {
    auto controller = open();
    Controller::Section &chat = controller->chatSection();
    controller->testConnection(chat);
    tests->answer({false, QStringLiteral("请先填写润色 Key。")});
    // State 3 is Failed, and the tooltip then carries the failure's reason.
    ASSERT_TRUE(runUntil([&] { return chat.connectionTestButton->connectionState() == 3; }));
    EXPECT_EQ(chat.connectionTestButton->toolTip(), QStringLiteral("请先填写润色 Key。"));
    controller->testConnection(chat);
    // Starting a new test brings back the default tooltip at once, before any answer.
    EXPECT_EQ(chat.connectionTestButton->toolTip(), LXConnectionTestButton::defaultToolTip());
    tests->answer({true, {}});
    ASSERT_TRUE(runUntil([&] { return chat.connectionTestButton->connectionState() == 2; }));
}

TEST_F(SettingsWindowTest, AnAnswerForADestroyedWindowIsDropped) {
    auto controller = open();
    controller->testConnection(controller->chatSection());
    ASSERT_TRUE(runUntil([&] { return tests->calls().size() == 1; }));
    // The controller is destroyed while its call is still held.
    controller.reset();
    tests->answer({false, QStringLiteral("late")});
    // Waits up to 5000 ms for the worker in the global pool to return with the late answer.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    // The answer reaches the main thread now, and must find nothing to touch.
    QCoreApplication::processEvents();
}

TEST_F(SettingsWindowTest, TheRealTestsAnswerTheButtonsWithTheirReason) {
    store->set(LXChatProviderDefaultsKey, QStringLiteral("deepseek"));
    auto controller = std::make_unique<Controller>(store, std::make_shared<LXProviderConnectionTestClient>());
    Controller::Section &chat = controller->chatSection();
    ASSERT_TRUE(chat.connectionTestButton->isEnabled());
    controller->testConnection(chat);
    // With no chat key stored, the real client answers Failed, and its reason reaches the button.
    ASSERT_TRUE(runUntil(
        [&] { return chat.connectionTestButton->connectionState() == LXConnectionTestButton::Failed; }));
    EXPECT_EQ(chat.connectionTestButton->toolTip(), QStringLiteral("请先填写润色 Key。"));
}

// A controller built without connection tests disables both buttons.
TEST_F(SettingsWindowTest, WithoutConnectionTestsTheButtonsAreDisabled) {
    auto controller = std::make_unique<Controller>(store);
    EXPECT_FALSE(controller->transcribeSection().connectionTestButton->isEnabled());
    EXPECT_FALSE(controller->chatSection().connectionTestButton->isEnabled());
}

TEST_F(SettingsWindowTest, AReadOnlyStoreShowsWhatIsStoredAndWritesNothing) {
    store->set(LXChatProviderDefaultsKey, QStringLiteral("deepseek"));
    storeKey("deepseek", kChat, QStringLiteral("sk-chat"));
    // The controller reads the stored values through the read-only wrapper, while provider changes
    // and save leave the store untouched.
    Controller controller(LXClassicSettingsStore::readOnly(store));
    EXPECT_EQ(controller.chatSection().providerPopup->currentText(), QStringLiteral("DeepSeek"));
    choose(controller.chatSection().providerPopup, QStringLiteral("OpenAI"));
    controller.providerChanged(controller.chatSection());
    controller.save();
    EXPECT_EQ(store->stored(LXChatProviderDefaultsKey).toString(), QStringLiteral("deepseek"));
    EXPECT_FALSE(store->stored(LXModeDefaultsKey).isValid());
}

} // namespace

namespace {

TEST_F(SettingsWindowTest, AFocusedInputLightsItsShellUntilABackgroundClick) {
    auto controller = open();
    QWidget *window = controller->window();
    // Shown off screen and made active, so that setFocus really moves focus inside the window.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    QApplication::setActiveWindow(window);
    LXTextField *baseURL = controller->chatSection().baseURLField;
    auto *shell = static_cast<LXClassicPanel *>(baseURL->shellView());
    ASSERT_NE(shell, nullptr);
    const auto border = [](const LXClassicPanel *panel) {
        // A look with no border counts as transparent, so the comparisons never read an empty
        // optional.
        return panel->look().border.value_or(Qt::transparent);
    };
    EXPECT_EQ(border(shell), LXClassicPanel::inputShellLook().border.value());
    baseURL->setFocus();
    EXPECT_EQ(border(shell), LXClassicPanel::focusedInputShellLook().border.value());
    // Focus lights only the shell of the focused field; the other section's shell keeps the plain
    // border.
    EXPECT_EQ(
        border(static_cast<LXClassicPanel *>(controller->transcribeSection().baseURLField->shellView())),
        LXClassicPanel::inputShellLook().border.value());
    // (20, 300) falls on the content background, and a click there ends editing and drops the
    // highlighted border.
    classictest::click(controller->contentView(), {20, 300});
    EXPECT_FALSE(baseURL->hasFocus());
    EXPECT_EQ(border(shell), LXClassicPanel::inputShellLook().border.value());
    window->close();
}

} // namespace
