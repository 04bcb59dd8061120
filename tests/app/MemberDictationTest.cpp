/*
 * Runs a signed-in member's dictation through the real controller and the account part's
 * membership client, against a fake account service. The fixture clears both provider credentials,
 * points the membership base URL at the fake, and stores a sign-in. It then builds the part, waits
 * for its launch requests, switches to member mode and builds the controller. The tests check that
 * a dictation uses only member endpoints and that a device-revoked reply signs out once.
 */
#include "AccountEnvironment.h"
#include "account/LXMembershipErrors.h"
#include "fakes/FakeAccountService.h"
#include "platform/Runtime.h"
#include "session/DictationControllerFixture.h"

namespace {

using fakes::FakeAccountService;

// A signed-in member dictates through the real controller and the account part's client,
// against the fake account service; no provider key exists.
class MemberDictation : public sessiontest::DictationFixture {
protected:
    // Order matters here. The credentials and base URL are set before the part exists, so its
    // launch traffic reaches the fake service. The three launch requests finish before the mode
    // switch, and makeController runs last so it picks up the membership client.
    void SetUp() override {
        DictationFixture::SetUp();
        ASSERT_TRUE(LXCredentialStore::sharedStore().removeCredentialForProvider(
            "openai", LXProviderCredentialPurposeTranscribe));
        ASSERT_TRUE(LXCredentialStore::sharedStore().removeCredentialForProvider(
            "deepseek", LXProviderCredentialPurposeChat));
        platform::Defaults::standard().set(LXMembershipAPIBaseURLDefaultsKey, service.baseURL());
        auto made = std::make_unique<RecordingEnvironment>();
        // A raw pointer is kept before ownership moves into the part, so tests can read the
        // journal; it is valid only while the part lives.
        environment = made.get();
        storeAccountSignIn(*environment->keys);
        part = std::make_unique<LXAccountPart>(std::move(made));
        part->setupMembership();
        ASSERT_TRUE(runUntil([&] { return service.requests().size() == 3; }));
        // The launch requests are counted so dictationPaths can skip them.
        launchRequests = 3;
        ASSERT_TRUE(part->setMembershipModeIdentifier(QStringLiteral("member"), nullptr));
        membership = part->dictationMembershipClient();
        makeController();
    }
    void TearDown() override {
        // The part, which owns the environment, is released only after the fixture's own teardown
        // has run.
        DictationFixture::TearDown();
        part.reset();
    }

    // Drops the first launchRequests paths, leaving only the requests made by the dictation.
    QStringList dictationPaths() const { return service.paths().mid(launchRequests); }

    FakeAccountService service;
    RecordingEnvironment *environment = nullptr;
    std::unique_ptr<LXAccountPart> part;
    int launchRequests = 0;
};

TEST_F(MemberDictation, OneTaskSessionServesTheHostedTranscriptionAndPolish) {
    controller->toggleRecording();
    ASSERT_EQ(capturesStarted, 1);
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());
    const LXDictationOutcome &outcome = outcomes.front();
    EXPECT_EQ(outcome.status, "completed") << outcome.errorMessage.toStdString();
    EXPECT_TRUE(outcome.finalText.startsWith(QStringLiteral("润色：转写了 ")))
        << outcome.finalText.toStdString();
    // Exactly one task is created, then one upload and one polish, in that order.
    EXPECT_EQ(dictationPaths(), (QStringList{"member/task/create", "member/transcribe", "member/polish"}));
    const fakes::FakeRequest upload = service.requestsTo("member/transcribe").at(0);
    EXPECT_GT(upload.body.size(), 1000) << "the whole recording goes up";
    EXPECT_EQ(upload.header("Authorization"), "Bearer access-1");
    // The direct provider fakes must receive nothing.
    EXPECT_TRUE(transcription.requests().isEmpty());
    EXPECT_TRUE(chat.requests().isEmpty());
    EXPECT_EQ(service.problems(), QStringList());
    EXPECT_EQ(history->records().front().transcribeProvider(), "Brindlecove 会员");
}

TEST_F(MemberDictation, RevocationDuringTheDictationSignsOutWhenItEnds) {
    // Only the polish call fails, with a 403 DEVICE_REVOKED reply; the transcription before it
    // succeeds.
    service.replyTo("member/polish",
                    FakeAccountService::errorReply(403, "DEVICE_REVOKED", "账号已在其他设备登录"));
    controller->toggleRecording();
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());
    EXPECT_NE(outcomes.front().status, "completed");
    ASSERT_TRUE(runUntil([&] { return !part->isLoggedIn(); }));
    ASSERT_TRUE(runUntil([&] {
        return environment->journal.contains(
            QStringLiteral("capsule error 账号已在其他设备登录，本设备需要重新登录"));
    }));
    // The revocation message must appear exactly once in the journal, not once per failed call.
    EXPECT_EQ(
        environment->journal.count(QStringLiteral("capsule error 账号已在其他设备登录，本设备需要重新登录")),
        1);
    // No second task is created after the revocation.
    EXPECT_EQ(service.requestsTo("member/task/create").size(), 1);
}

} // namespace
