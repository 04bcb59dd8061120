/*
 * Drives the models page's connection-test buttons and checks each button's title, accessory,
 * enabled state and tooltip as results arrive. ConnectionTarget records each request and can hold
 * its answer until release(), so the connecting state can be seen. The fixture's scheduler steps
 * the reset back to idle by hand. Checks made before any request end at once and send nothing. A
 * recognition test first saves the trimmed key and provider. The last tests run the application's
 * real connection functions against loopback fakes.
 */
#include "ModelsPageFixture.h"

#include "fakes/FakeChatCompletions.h"
#include "fakes/FakeTranscriptionService.h"
#include "providers/LXConnectionTests.h"

#include "kit/LXCCActionView.h"
#include "kit/LXCCButtonFeedback.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCModelSelectView.h"
#include "platform/Defaults.h"
#include "support/EventLoop.h"

#include <QThreadPool>

namespace modelstest {
namespace {

// Short aliases for the two card kinds used throughout the cases.
constexpr auto T = LXCCProviderKind::Transcription;
constexpr auto C = LXCCProviderKind::Chat;

// A snapshot of everything the tests compare on a button. operator== and the stream operator let
// EXPECT_EQ compare and print whole states.
struct ButtonState {
    QString title;
    int accessory;
    bool enabled;
    QString tooltip;
    bool operator==(const ButtonState &) const = default;
};

std::ostream &operator<<(std::ostream &out, const ButtonState &state) {
    return out << state.title.toStdString() << " accessory " << state.accessory
               << (state.enabled ? " enabled" : " disabled") << " tooltip \"" << state.tooltip.toStdString()
               << "\"";
}

ButtonState stateOf(const LXCCActionView *button) {
    return {button->title(), button->accessoryKind(), button->isEnabled(), button->toolTip()};
}

// The idle look with an empty tooltip, which only a button that has never failed, or last
// succeeded, returns to.
const ButtonState idle{u("测试连接"), LXCCActionAccessoryLink, true, u("")};

class ConnectionTestsFixture : public ModelsPageFixture {
protected:
    // Lets any held request finish so that waitForDone does not block on a worker still waiting.
    // The fixture then tears the page down only after every background test has ended.
    void TearDown() override {
        target.release();
        QThreadPool::globalInstance()->waitForDone();
        ModelsPageFixture::TearDown();
    }

    // Presses the card's test button and waits for the result the target gives.
    void press(LXCCProviderKind kind) {
        LXCCActionView *button = card(kind).testButton;
        emit button->triggered();
        // A result ends the connecting title, so this waits until the target has answered or a
        // check has failed the test.
        ASSERT_TRUE(runUntil([&] { return button->title() != u("连接中"); }));
    }

    ConnectionTarget target;
};

// A failed pre-request check shows its result at once, with no connecting state and no request.
// The button stays disabled at 1.2 s and is back at 1.25 s, and the idle tooltip keeps the reason.
// The doubao cases reject a key containing a space, and a legacy token whose APP ID is blank.
TEST_F(ConnectionTestsFixture, ChecksBeforeTheRequestEndAtOnceAndReturnToIdleAfterTheirTime) {
    const struct {
        const char *provider;
        const char *key;
        const char *appID;
        const char *message;
    } cases[] = {
        {"openai", "", "", "请填写有效的转写 API Key。"},
        {"openai", " \n ", "", "请填写有效的转写 API Key。"},
        {"volcengine-doubao", "tok en", "4242", "请填写豆包新版 API Key，或旧版语音应用的 Access Token。"},
        {"volcengine-doubao", "legacy-token", "  ",
         "使用旧版 Access Token 时还需要填写同一语音应用的 APP ID。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.provider) + " key \"" + c.key + "\"");
        // Each case needs a fresh home, keychain and defaults, so a key or provider saved by an
        // earlier case cannot pass a check.
        restart();
        build({{u("transcribeProvider"), u(c.provider)}}, &target);
        card(T).keyInput->setText(u(c.key));
        card(T).baseInput->setText(u(c.appID));
        LXCCActionView *button = card(T).testButton;
        emit button->triggered();
        const ButtonState failed{u("连接失败"), LXCCActionAccessoryCross, false, u(c.message)};
        EXPECT_EQ(stateOf(button), failed);
        scheduler.advance(1.2);
        EXPECT_EQ(stateOf(button), failed);
        scheduler.advance(0.05);
        EXPECT_EQ(stateOf(button), (ButtonState{u("测试连接"), LXCCActionAccessoryLink, true, u(c.message)}));
        EXPECT_TRUE(target.requests().isEmpty());
    }
}

// The key sent and shown in the field is the trimmed one. It reaches the store only when
// non-empty, the provider is written to defaults, and exactly one settings notice is posted.
TEST_F(ConnectionTestsFixture, RecognitionTestSavesTheTrimmedKeyAndSendsTheCardsValues) {
    const struct {
        const char *provider;
        const char *key;
        const char *appID;
        const char *sentKey;
        const char *baseURL;
        const char *model;
    } cases[] = {
        {"openai", "  sk-1 \n", "", "sk-1", "https://api.openai.com", "gpt-4o-mini-transcribe"},
        {"volcengine-doubao", "0f8fad5b-d9cb-469f-a165-70867728950e", "",
         "0f8fad5b-d9cb-469f-a165-70867728950e", "https://openspeech.bytedance.com",
         "seed-asr-streaming-2.0"},
        {"volcengine-doubao", "legacy-token", "4242", "legacy-token", "https://openspeech.bytedance.com",
         "seed-asr-streaming-2.0"},
        // No key is asked of the on-device recognizer.
        {"apple-speech", "", "", "", "", "macOS Speech"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.provider) + " key \"" + c.key + "\"");
        restart();
        // restart() rebuilds the page but not the target, so requests from the previous case are
        // cleared here so that size() is 1 for this case.
        target.forgetRequests();
        build({{u("transcribeProvider"), u(c.provider)}}, &target);
        card(T).keyInput->setText(u(c.key));
        // Some providers' base field is not editable, so it is only written where the user could
        // type into it.
        if (card(T).baseInput->editable())
            card(T).baseInput->setText(u(c.appID));
        press(T);
        ASSERT_EQ(target.requests().size(), 1);
        const ConnectionTarget::Request request = target.requests().first();
        EXPECT_TRUE(request.transcription);
        EXPECT_EQ(request.provider, u(c.provider));
        EXPECT_EQ(request.key, u(c.sentKey));
        EXPECT_EQ(request.baseURL, u(c.baseURL));
        EXPECT_EQ(request.model, u(c.model));
        EXPECT_EQ(card(T).keyInput->text(), u(c.sentKey));
        if (*c.sentKey) {
            EXPECT_EQ(storedKey(u(c.provider), T), u(c.sentKey));
        }
        EXPECT_EQ(platform::Defaults::standard().string(u("transcribeProvider")), u(c.provider));
        EXPECT_EQ(settingsNotices, 1);
    }
}

TEST_F(ConnectionTestsFixture, ResultsShowOnTheButtonAndOnlyAFailureKeepsItsReason) {
    const struct {
        LXCCProviderKind kind;
        bool succeeds;
        const char *failure;
        const char *title;
        int accessory;
        const char *message;
        const char *idleTooltip;
    } cases[] = {
        {T, true, "", "连接成功", LXCCActionAccessoryCheck, "转写连接测试成功。", ""},
        {T, false, "HTTP 401：密钥无效", "连接失败", LXCCActionAccessoryCross, "HTTP 401：密钥无效",
         "HTTP 401：密钥无效"},
        {T, false, "", "连接失败", LXCCActionAccessoryCross, "转写连接失败。", "转写连接失败。"},
        {C, true, "", "连接成功", LXCCActionAccessoryCheck, "润色连接测试成功。", ""},
        {C, false, "", "连接失败", LXCCActionAccessoryCross, "润色连接失败。", "润色连接失败。"},
    };
    // The page is built once for all cases. Each case ends by advancing 1.25 s, so the next press
    // starts from an enabled idle button.
    build({{u("transcribeProvider"), u("openai")}}, &target);
    storeKey(u("openai"), T, u("sk"));
    card(T).keyInput->setText(u("sk"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        target.succeeds = c.succeeds;
        target.failure = u(c.failure);
        LXCCActionView *button = card(c.kind).testButton;
        // Holding the answer is what makes the connecting state, a disabled spinner, observable
        // before release().
        target.hold();
        emit button->triggered();
        EXPECT_EQ(stateOf(button), (ButtonState{u("连接中"), LXCCActionAccessorySpinner, false, u("")}));
        EXPECT_TRUE(button->spinnerRunning());
        target.release();
        ASSERT_TRUE(runUntil([&] { return button->title() != u("连接中"); }));
        EXPECT_EQ(stateOf(button), (ButtonState{u(c.title), c.accessory, false, u(c.message)}));
        scheduler.advance(1.25);
        EXPECT_EQ(stateOf(button),
                  (ButtonState{u("测试连接"), LXCCActionAccessoryLink, true, u(c.idleTooltip)}));
    }
}

// With nothing typed, the chat request carries the card's empty key and base URL and the
// provider's default model. It is sent without a key check and posts no settings notice.
TEST_F(ConnectionTestsFixture, PolishingTestSendsWhatTheCardShowsWithoutCheckingTheKey) {
    build({{u("chatProvider"), u("openai")}}, &target);
    press(C);
    ASSERT_EQ(target.requests().size(), 1);
    const ConnectionTarget::Request request = target.requests().first();
    EXPECT_FALSE(request.transcription);
    EXPECT_EQ(request.provider, u("openai"));
    EXPECT_EQ(request.key, u(""));
    EXPECT_EQ(request.baseURL, u(""));
    EXPECT_EQ(request.model, u("gpt-4o-mini"));
    EXPECT_EQ(settingsNotices, 0);
}

// A target without the connection-test interface fails both cards with the same message. The
// recognition key typed before the press is still saved.
TEST_F(ConnectionTestsFixture, WithoutTheTestOperationBothCardsSaySoAfterTheRecognitionFieldsAreSaved) {
    cctest::BareTarget bare;
    build({{u("transcribeProvider"), u("openai")}}, &bare);
    card(T).keyInput->setText(u("sk-saved"));
    for (const LXCCProviderKind kind : {T, C}) {
        emit card(kind).testButton->triggered();
        EXPECT_EQ(stateOf(card(kind).testButton),
                  (ButtonState{u("连接失败"), LXCCActionAccessoryCross, false,
                               u("当前 AppDelegate 未提供控制中心测试接口。")}));
    }
    EXPECT_EQ(storedKey(u("openai"), T), u("sk-saved"));
}

TEST_F(ConnectionTestsFixture, AKeyTheKeychainRefusesEndsTheRecognitionTest) {
    build({{u("transcribeProvider"), u("openai")}}, &target);
    // A refused keychain write stops the test before any request, shows the reason in the tooltip
    // and raises the credential alert.
    keychain->setFailure(platform::InMemoryKeychain::Operation::Write,
                         platform::KeychainInteractionNotAllowed);
    card(T).keyInput->setText(u("sk-new"));
    emit card(T).testButton->triggered();
    EXPECT_EQ(card(T).testButton->toolTip(), u("API Key 未能保存到密钥环。"));
    EXPECT_NE(page->credentialAlert(), nullptr);
    EXPECT_TRUE(target.requests().isEmpty());
}

// The first result is due back at 1.25 s but is overtaken at 1.0 s. At 1.5 s the second result
// still shows, and at 2.25 s (1.0 + 1.25) the idle state returns, with the tooltip cleared by the
// success.
TEST_F(ConnectionTestsFixture, OnlyTheNewestResultPutsTheButtonBack) {
    build({}, &target);
    LXCCActionView *button = card(C).testButton;
    page->finishConnectionButton(button, false, u("第一次"), u("测试连接"));
    scheduler.advance(1.0);
    page->finishConnectionButton(button, true, u("第二次"), u("测试连接"));
    scheduler.advance(0.5);
    EXPECT_EQ(stateOf(button), (ButtonState{u("连接成功"), LXCCActionAccessoryCheck, false, u("第二次")}));
    scheduler.advance(0.75);
    EXPECT_EQ(stateOf(button), idle);
}

TEST_F(ConnectionTestsFixture, AResultArrivingAfterThePageIsGoneIsDropped) {
    build({{u("chatProvider"), u("deepseek")}}, &target);
    target.hold();
    emit card(C).testButton->triggered();
    ASSERT_TRUE(runUntil([&] { return target.requests().size() == 1; }));
    // The page is destroyed while the request is held, so the late result must leave no reset
    // queued on the scheduler.
    page.reset();
    target.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// The application's real tests, reached through the page's buttons, against services on the
// loopback interface.
class ClientTarget : public LXControlCenterActionTarget, public LXControlCenterConnectionTestActions {
public:
    // Each method forwards to the real connection function, so the page's values go out over the
    // network unchanged.
    bool testTranscribeConnectionWithProvider(const QString &provider, const QString &key,
                                              const QString &baseURL, const QString &model,
                                              platform::Error *error) override {
        return LXTestTranscribeConnection(provider, key, baseURL, model, error);
    }
    bool testChatConnectionWithProvider(const QString &provider, const QString &key, const QString &baseURL,
                                        const QString &model, platform::Error *error) override {
        return LXTestChatConnection(provider, key, baseURL, model, error);
    }
};

// A custom provider is set up through its record list and per-provider model keys. The typed base
// fields point at the loopback fakes, and the fakes then confirm that the model and bearer key
// really came from the cards.
TEST_F(ModelsPageFixture, TheRealTestsReachCustomProvidersAtTheTypedAddresses) {
    fakes::FakeChatCompletions chat{"sk-c"};
    chat.replyWithContent(u("OK"));
    fakes::FakeTranscriptionService transcription{"/v1/audio/transcriptions", "Brindlecove-Test"};
    transcription.setHandler(
        [](const fakes::TranscriptionUpload &) { return fakes::respond(200, R"({"text":""})"); });
    const QString relay = u("custom-aaaaaaaa-0000-0000-0000-000000000001");
    const QVariantList records{QVariantMap{{u("id"), relay}, {u("name"), u("实验室")}}};
    ClientTarget target;
    build({{u("transcribeProvider"), relay},
           {u("customTranscribeProvidersV1"), records},
           {u("transcribeProvider.") + relay + u(".model"), u("whisper-1")},
           {u("chatProvider"), relay},
           {u("customChatProvidersV1"), records},
           {u("chatProvider.") + relay + u(".model"), u("lab-model")}},
          &target);
    card(T).baseInput->setText(transcription.baseURL());
    card(T).keyInput->setText(u("sk-t"));
    card(C).baseInput->setText(chat.baseURL());
    card(C).keyInput->setText(u("sk-c"));
    for (const LXCCProviderKind kind : {T, C}) {
        LXCCActionView *button = card(kind).testButton;
        emit button->triggered();
        // Real network round-trips get a 30 s limit instead of runUntil's default.
        ASSERT_TRUE(runUntil([&] { return button->title() != u("连接中"); }, 30000));
        EXPECT_EQ(button->title(), u("连接成功")) << button->toolTip().toStdString();
    }
    EXPECT_TRUE(chat.problems().isEmpty()) << chat.problems().join(u("; ")).toStdString();
    ASSERT_EQ(chat.requests().size(), 1);
    EXPECT_EQ(chat.lastBody().value(u("model")).toString(), u("lab-model"));
    EXPECT_TRUE(transcription.problems().isEmpty()) << transcription.problems().join(u("; ")).toStdString();
    ASSERT_EQ(transcription.uploads().size(), 1);
    EXPECT_EQ(transcription.uploads().front().authorization, "Bearer sk-t");

    // A refusal comes back as the reason on the button.
    chat.replyWith(fakes::respond(401, R"({"error":{"message":"invalid key"}})"));
    // The earlier success keeps the chat button disabled until its 1.25 s reset, so the second
    // press waits for that first.
    scheduler.advance(1.25);
    emit card(C).testButton->triggered();
    ASSERT_TRUE(runUntil([&] { return card(C).testButton->title() != u("连接中"); }, 30000));
    EXPECT_EQ(card(C).testButton->title(), u("连接失败"));
    EXPECT_FALSE(card(C).testButton->toolTip().isEmpty());
}

// An empty title falls back to a default feedback text, and the button's own title returns later
// on its own. A plain QObject only has to be accepted without failing.
TEST(TemporaryButtonFeedback, ShowsTheTitleAndPutsTheButtonsOwnBack) {
    LXCCActionView button;
    button.setTitle(u("复制"));
    LXCCShowTemporaryButtonFeedback(&button, QString());
    EXPECT_EQ(button.title(), u("已执行"));
    LXCCShowTemporaryButtonFeedback(&button, u("已复制"));
    EXPECT_EQ(button.title(), u("已复制"));
    ASSERT_TRUE(runUntil([&] { return button.title() == u("复制"); }));
    QObject notAButton;
    LXCCShowTemporaryButtonFeedback(&notAButton, u("x"));
}

} // namespace
} // namespace modelstest
