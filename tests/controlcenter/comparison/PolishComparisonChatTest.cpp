// The polish comparison against a chat-completions service on 127.0.0.1: two modules polish one
// transcript in parallel while the transcript is replaced, and the replies for the old one
// are dropped.
#include "ComparisonFixture.h"
#include "fakes/FakeChatCompletions.h"
#include "fakes/FakeHttpServer.h"
#include "platform/Http.h"
#include "providers/LXPolishComparison.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXPolishPrompts.h"
#include "support/EventLoop.h"
#include "support/InMemoryKeychain.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <condition_variable>
#include <mutex>

namespace {

// What the request asks to polish: the user message's text.
QString userText(const fakes::FakeRequest &request) {
    // Walks the request body's `messages` array and returns the content of the first message whose
    // role is `user`. If the body is not a JSON object or has no user message, the loop finds
    // nothing and an empty string is returned.
    for (const QJsonValue &message :
         QJsonDocument::fromJson(request.body).object().value("messages").toArray())
        if (message.toObject().value("role").toString() == "user")
            return message.toObject().value("content").toString();
    return {};
}

// The fake service's handler holds every request until `release()` is called. This lets both
// modules' requests be outstanding while the transcript is replaced under them.
class PolishComparisonChat : public ComparisonFixture {
protected:
    void SetUp() override {
        // The credential store works against an in-memory keychain. Its process cache is cleared
        // before the chat key is written, so lookups see only this fixture's credential.
        platform::Keychain::setStandard(std::make_shared<platform::InMemoryKeychain>());
        LXCredentialStore::sharedStore().clearProcessCache();
        // This key is the one the Authorization check in the test expects to see as "Bearer
        // sk-chat".
        ASSERT_TRUE(LXCredentialStore::sharedStore().setCredentialForProvider(
            "sk-chat", "deepseek", LXProviderCredentialPurposeChat));
        // The handler runs per request and blocks on the condition variable until `open` is true.
        // Because it waits with a predicate, a request arriving after `release()` does not block
        // at all.
        server.setHandler([this](const fakes::FakeRequest &request) {
            std::unique_lock lock(mutex);
            released.wait(lock, [this] { return open; });
            // The reply shows which transcript was sent. A user message containing the first
            // phrase gets that phrase plus "。"; anything else gets the second phrase.
            const QString said = userText(request).contains(u("第一段话")) ? u("第一段话") : u("第二段话");
            return fakes::respond(200, fakes::FakeChatCompletions::completionBody(said + u("。")));
        });
        // Calls to the service's host are sent to the local fake server, so the real
        // `LXRunPolishComparison` path is exercised end to end.
        platform::http::setHostRedirectForTesting("api.deepseek.com", QUrl(server.baseURL()));
        LXCCComparisonOperations operations = recordingOperations();
        // The real runner is wrapped so that `answered` counts every completion before it is
        // forwarded. This includes replies the tool then drops, which is why the test can wait for
        // exactly 2 and then 4.
        operations.runPolishComparison = [this](const QString &transcript, const QString &provider,
                                                const QString &model, const QString &style,
                                                double temperature, LXPolishComparisonCompletion completion) {
            LXRunPolishComparison(transcript, provider, model, style, temperature,
                                  [this, completion](const QString &text, double seconds,
                                                     const std::optional<platform::Error> &error) {
                                      ++answered;
                                      completion(text, seconds, error);
                                  });
        };
        makeTools(operations);
        // Every module is pointed at DeepSeek so that all requests go to the redirected host with
        // the stored chat key.
        for (const auto &module : polish().modules())
            polish().chooseProvider(module, u("DeepSeek"));
    }

    void TearDown() override {
        // The handler is released before the base teardown, so no request is still parked on the
        // condition variable when the fixture goes away. The host redirect is removed only
        // afterwards.
        release();
        ComparisonFixture::TearDown();
        platform::http::clearHostRedirectsForTesting();
    }

    // The flag is set under the mutex before notifying. A handler that checks the predicate later
    // then sees `open` and does not wait.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }

    fakes::FakeHttpServer server;
    std::mutex mutex;
    std::condition_variable released;
    // Once set, `open` stays true for the rest of the fixture. The second round of runs is
    // therefore answered immediately.
    bool open = false;
    int answered = 0;
};

TEST_F(PolishComparisonChat, RepliesForAReplacedTranscriptAreDropped) {
    polish().addModule();
    polish().chooseProvider(polish().modules()[1], u("DeepSeek"));
    polish().transcriptView()->setText(u("第一段话"));
    polish().transcriptEdited(u("第一段话"));
    polish().runAllModules();
    // The test waits until at least one request has reached the server. At that point the runs are
    // in flight and held by the handler.
    ASSERT_TRUE(runUntil([&] { return !server.requests().isEmpty(); }, 20000));

    // A new transcript arrives while both modules are still waiting for the service.
    polish().beginTranscription(QDir::home().filePath(u("memo.wav")), u("上传音频"));
    // Finishing this transcription with the second phrase replaces the transcript while both
    // requests are still blocked.
    transcriptions.back().completion(u("第二段话"), std::nullopt);
    // The service is released only after the replacement, so both replies belong to the old
    // transcript.
    release();
    ASSERT_TRUE(runUntil([&] { return answered == 2; }, 20000));
    // There are two requests, one per module. The replacement must not have started new ones.
    ASSERT_EQ(server.requests().size(), 2);
    for (const fakes::FakeRequest &request : server.requests()) {
        // Both requests carried the first phrase, wrapped by `LXPolishUserContent`, and the chat
        // key stored in SetUp.
        EXPECT_EQ(userText(request), LXPolishUserContent(u("第一段话")));
        EXPECT_EQ(request.header("Authorization"), "Bearer sk-chat");
    }
    for (const auto &module : polish().modules()) {
        // The dropped replies leave each module waiting, with no output.
        EXPECT_EQ(module->statusLabel->text(), u("等待润色"));
        EXPECT_EQ(module->outputView->text(), u(""));
    }
    EXPECT_EQ(polish().runningCount(), 0u);

    // A fresh run polishes the new transcript. The handler is already open, so `answered` goes
    // from 2 to 4.
    polish().runAllModules();
    ASSERT_TRUE(runUntil([&] { return answered == 4; }, 20000));
    for (const auto &module : polish().modules()) {
        // The new user message lacks the first phrase, so the handler answers with the second
        // phrase plus "。".
        EXPECT_EQ(module->outputView->text(), u("第二段话。"));
        EXPECT_TRUE(module->statusLabel->text().startsWith(u("完成 · "))) << module->statusText.toStdString();
    }
}

} // namespace
