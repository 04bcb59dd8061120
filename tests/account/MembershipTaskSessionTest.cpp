/*
 * Exercises how the membership client ties each dictation pipeline to one server task session,
 * against a fake account service that records every request. A test prepares a session for a
 * pipeline identifier, then transcribes or polishes with that identifier. The client creates the
 * session when first needed and reuses it for later calls. It carries the session id in a header
 * for audio uploads and in the JSON body for polishing. Other tests cover replies with missing
 * fields, service and file errors, a wait timeout and cancellation, and how device revocation and
 * token failures are held back while sessions run.
 */
#include "AccountFixture.h"

#include "platform/Http.h"

#include <QFile>
#include <QTemporaryDir>

#include <thread>

namespace {

using fakes::respond;

// Adds a scratch folder for recordings to the account fixture; QTemporaryDir removes the folder
// and its files when the test ends.
class TaskSessions : public AccountTest {
public:
    QTemporaryDir folder;

    // The explicit length 10 keeps the bytes after the embedded NUL; built from the literal alone,
    // the array would stop at the NUL and hold only four bytes. Upload bodies and the byte count
    // in replies are compared against these 10 bytes.
    QString recording(const QString &name, const QByteArray &bytes = QByteArray("OggS\0audio", 10)) {
        const QString path = folder.filePath(name);
        QFile file(path);
        // The QFile closes when it goes out of scope at return, so the bytes are on disk before
        // the caller uses the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

TEST_F(TaskSessions, MemberDictationUsesOneTaskSessionForTranscriptionAndPolish) {
    const auto client = signedInClient();
    const QString audio = recording(QStringLiteral("take.ogg"));
    // The kind given here is sent in the create request's body, which is checked below.
    client->prepareTaskSession(QStringLiteral("P-1"), QStringLiteral("full"));
    platform::Error error;
    const QString transcript = client->transcribeAudio(audio, QStringLiteral("P-1"), &error);
    // The fake service's reply reports the size of the upload, so the 10 here matches the 10-byte
    // default recording.
    EXPECT_EQ(transcript, QStringLiteral("转写了 10 字节"));
    const QString polished =
        client->polishTranscript(transcript, QStringLiteral("邮件"), QStringLiteral("P-1"), &error);
    EXPECT_EQ(polished, QStringLiteral("润色：转写了 10 字节"));
    client->finishPipelineIdentifier(QStringLiteral("P-1"));

    // Exactly one create request serves both the transcription and the polish of pipeline P-1.
    EXPECT_EQ(service.paths(), (QStringList{"member/task/create", "member/transcribe", "member/polish"}));
    const QByteArray device = client->deviceIdentifier().toUtf8();
    const QList<fakes::FakeRequest> sent = service.requests();
    // Expected bodies list their keys alphabetically, so these byte comparisons hold only while
    // the client writes keys in that order.
    EXPECT_EQ(sent[0].body, "{\"device_id\":\"" + device + "\",\"kind\":\"full\"}");
    EXPECT_EQ(sent[1].body, QByteArray("OggS\0audio", 10));
    EXPECT_EQ(sent[1].header("Content-Type"), "audio/ogg");
    // The upload body is raw audio, so the session id travels in this header; the polish request
    // carries it in its JSON body instead and sends no such header.
    EXPECT_EQ(sent[1].header("X-Brindlecove-Task-Session"), "ts-1");
    EXPECT_EQ(sent[2].body, "{\"context\":\"邮件\",\"device_id\":\"" + device +
                                "\",\"task_session_id\":\"ts-1\",\"transcript\":\"转写了 10 字节\"}");
    EXPECT_FALSE(sent[2].hasHeader("X-Brindlecove-Task-Session"));
    // The stored access token goes on every request, the session creation included.
    for (const fakes::FakeRequest &request : sent)
        EXPECT_EQ(request.header("Authorization"), "Bearer access-1");
    EXPECT_EQ(service.problems(), QStringList());
}

TEST_F(TaskSessions, RetriedTranscriptionReusesTheTaskSession) {
    const auto client = signedInClient();
    const QString audio = recording(QStringLiteral("take.wav"));
    client->prepareTaskSession(QStringLiteral("P-2"), QStringLiteral("retry_transcribe"));
    platform::Error error;
    client->transcribeAudio(audio, QStringLiteral("P-2"), &error);
    client->transcribeAudio(audio, QStringLiteral("P-2"), &error);
    // A second transcription of the same pipeline, as on a retry, sends no new create request.
    EXPECT_EQ(service.paths(), (QStringList{"member/task/create", "member/transcribe", "member/transcribe"}));
    EXPECT_EQ(body(service.requests()[0]).value("kind"), QJsonValue(QStringLiteral("retry_transcribe")));
    // The third request is the retried upload, and it still carries the id of the session made at
    // the start.
    EXPECT_EQ(service.requests()[2].header("X-Brindlecove-Task-Session"), "ts-1");
}

TEST_F(TaskSessions, UnpreparedPipelineGetsAFullTaskSessionOnItsFirstCall) {
    const auto client = signedInClient();
    platform::Error error;
    // Nothing was prepared for P-3, so the polish call creates a session with kind full itself.
    // Null context and transcript still give a well-formed body: the context falls back to a
    // default value and the transcript goes out as an empty string.
    EXPECT_EQ(client->polishTranscript(QString(), QString(), QStringLiteral("P-3"), &error),
              QStringLiteral("润色："));
    EXPECT_EQ(body(service.requests()[0]).value("kind"), QJsonValue(QStringLiteral("full")));
    const QJsonObject polish = body(service.requests()[1]);
    EXPECT_EQ(polish.value("context"), QJsonValue(QStringLiteral("通用")));
    EXPECT_EQ(polish.value("transcript"), QJsonValue(QStringLiteral("")));
}

TEST_F(TaskSessions, ContentTypeFollowsTheExtension) {
    // Matching ignores the case of the extension (REC.OGG gives audio/ogg), and m4a maps to
    // audio/mp4. Any other extension, or none at all, falls back to audio/wav. The name streamed
    // after each check labels a failing case.
    const std::pair<const char *, QByteArray> cases[] = {
        {"REC.OGG", "audio/ogg"},  {"clip.m4a", "audio/mp4"}, {"take.wav", "audio/wav"},
        {"take.caf", "audio/wav"}, {"take", "audio/wav"},
    };
    for (const auto &[name, type] : cases)
        EXPECT_EQ(LXMembershipManager::audioContentTypeForPath(QStringLiteral("/r/") + name), type) << name;
}

TEST_F(TaskSessions, IncompleteRepliesAreErrorsNeverSilentEmptyResults) {
    struct Case {
        const char *name;
        QString path;
        QByteArray reply;
        QString status;
        QStringList paths;
    };
    // Each case leaves one field out of a reply. Without a session id, the upload is never sent.
    // Without the text field, the transcription reply is rejected. Both must fail with a named
    // status instead of returning an empty transcript.
    const Case cases[] = {
        {"task session without an identifier",
         "member/task/create",
         "{}",
         "TASK_SESSION_INVALID",
         {"member/task/create"}},
        {"transcription without text",
         "member/transcribe",
         R"({"result":"x"})",
         "RESPONSE_INVALID",
         {"member/task/create", "member/transcribe"}},
    };
    for (const Case &c : cases) {
        // The one-off reply is queued before the client is made, so it answers this case's first
        // request to that path.
        service.replyOnceTo(c.path, respond(200, c.reply));
        const auto client = signedInClient();
        // The service keeps requests across cases, so this count both names a fresh pipeline for
        // the case and marks where the case's own paths start.
        const size_t before = service.requests().size();
        platform::Error error;
        const QString text =
            client->transcribeAudio(recording("a.wav"), QStringLiteral("P-%1").arg(before), &error);
        // A null string marks failure, whereas an empty but non-null transcript would be a valid
        // result.
        EXPECT_TRUE(text.isNull()) << c.name;
        EXPECT_EQ(LXMembershipErrorStatus(error), c.status) << c.name;
        EXPECT_FALSE(error.message.isEmpty()) << c.name;
        EXPECT_EQ(service.paths().mid(before), c.paths) << c.name;
    }
    // An error with nothing set yields an empty status.
    EXPECT_EQ(LXMembershipErrorStatus(platform::Error()), QString());
}

TEST_F(TaskSessions, ServiceErrorsAndUnreadableAudioReachTheCaller) {
    const auto client = signedInClient();
    platform::Error error;
    // The session is created first, so the create request goes out even though the recording does
    // not exist. The read failure comes back as code 404, and no upload follows.
    EXPECT_TRUE(
        client->transcribeAudio(folder.filePath("missing.wav"), QStringLiteral("P-5"), &error).isNull());
    EXPECT_EQ(error.code, 404);
    EXPECT_EQ(service.paths(), QStringList{"member/task/create"}) << "nothing is uploaded";

    // Status and message from the service's error reply reach the caller unchanged.
    service.replyOnceTo("member/polish",
                        fakes::FakeAccountService::errorReply(402, "QUOTA_EXCEEDED", "额度已用完"));
    EXPECT_TRUE(client->polishTranscript("x", "y", QStringLiteral("P-5"), &error).isNull());
    EXPECT_EQ(LXMembershipErrorStatus(error), QStringLiteral("QUOTA_EXCEEDED"));
    EXPECT_EQ(error.message, QStringLiteral("额度已用完"));

    // An empty pipeline identifier cannot have a session, and the call fails with code 500 and
    // status TASK_SESSION_INVALID.
    EXPECT_TRUE(client->polishTranscript("x", "y", QString(), &error).isNull());
    EXPECT_EQ(LXMembershipErrorStatus(error), QStringLiteral("TASK_SESSION_INVALID"));
    EXPECT_EQ(error.code, 500);
}

TEST_F(TaskSessions, SlowTaskSessionTimesOutItsWaiterAndServesTheNextCall) {
    // Callers wait 100 ms for a session while the reply takes 1500 ms, so the first caller has to
    // give up with code 408.
    LXMembershipTimeouts timeouts;
    timeouts.taskSessionWaitMilliseconds = 100;
    storeSignIn();
    const auto client = makeClient(nullptr, timeouts);
    fakes::FakeResponse slow = respond(200, R"({"task_session_id":"ts-slow"})");
    slow.delayMilliseconds = 1500;
    service.replyOnceTo("member/task/create", slow);
    client->prepareTaskSession(QStringLiteral("P-6"), QString());
    platform::Error error;
    EXPECT_TRUE(client->polishTranscript("x", "", QStringLiteral("P-6"), &error).isNull());
    EXPECT_EQ(error.code, 408);
    EXPECT_EQ(error.message, QStringLiteral("会员任务校验超时，请检查网络后重试"));

    // The late reply is not discarded: it is stored for P-6, and the lookup afterwards finds it
    // without a second create request.
    ASSERT_TRUE(
        runUntil([&] { return client->taskSessionForPipelineIdentifier("P-6", nullptr) == "ts-slow"; }));
    EXPECT_EQ(service.requestsTo("member/task/create").size(), 1);
}

TEST_F(TaskSessions, RevocationWaitsForTheLastTaskSession) {
    const auto client = signedInClient();
    // Two pipelines hold open sessions, so a revocation reported on one has to wait until both
    // finish.
    client->prepareTaskSession(QStringLiteral("A"), QStringLiteral("full"));
    client->prepareTaskSession(QStringLiteral("B"), QStringLiteral("full"));
    service.replyOnceTo("member/polish",
                        fakes::FakeAccountService::errorReply(403, "DEVICE_REVOKED", "设备已下线"));
    platform::Error error;
    client->polishTranscript("x", "", QStringLiteral("A"), &error);
    // The device is reported revoked, yet the sign-in stays and the revocation is only flagged as
    // deferred.
    EXPECT_EQ(LXMembershipErrorStatus(error), QStringLiteral("DEVICE_REVOKED"));
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_TRUE(client->deferredDeviceRevocation());
    EXPECT_EQ(client->polishTranscript("y", "", QStringLiteral("B"), &error), QStringLiteral("润色：y"))
        << "the tokens still serve the running dictation";

    // Finishing A leaves B running, and finishing an identifier that was never prepared changes
    // nothing, so the sign-in still holds.
    client->finishPipelineIdentifier(QStringLiteral("A"));
    client->finishPipelineIdentifier(QStringLiteral("unknown"));
    EXPECT_TRUE(client->isLoggedIn());
    // Closing the last open session carries out the deferred revocation: the client signs out and
    // the access token leaves the keychain.
    client->finishPipelineIdentifier(QStringLiteral("B"));
    EXPECT_FALSE(client->isLoggedIn());
    EXPECT_FALSE(item(QStringLiteral("membership-access-token")));
    // The revocation is counted only after queued events are processed, so it is announced through
    // the event queue.
    QCoreApplication::processEvents();
    EXPECT_EQ(revocations, 1);
    // Finishing B a second time does not announce the revocation again.
    client->finishPipelineIdentifier(QStringLiteral("B"));
    QCoreApplication::processEvents();
    EXPECT_EQ(revocations, 1);
}

TEST_F(TaskSessions, UnrenewableTokenKeepsTheSignInWhileATaskSessionRuns) {
    const auto client = signedInClient();
    client->prepareTaskSession(QStringLiteral("T"), QStringLiteral("full"));
    platform::Error error;
    ASSERT_FALSE(client->taskSessionForPipelineIdentifier(QStringLiteral("T"), &error).isEmpty());
    // Replacing the service's tokens leaves the client's access and refresh tokens unusable, so
    // polishing fails with TOKEN_INVALID. While a session runs, the sign-in is kept, and a token
    // failure is not treated as a revocation.
    service.setTokens(QStringLiteral("other"), QStringLiteral("other-refresh"));
    client->polishTranscript("x", "", QStringLiteral("T"), &error);
    EXPECT_EQ(LXMembershipErrorStatus(error), QStringLiteral("TOKEN_INVALID"));
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_FALSE(client->deferredDeviceRevocation());
}

TEST_F(TaskSessions, CancelledDictationStopsWaitingForItsTaskSession) {
    const auto client = signedInClient();
    // The 3000 ms delay keeps the session pending long enough for the cancel to arrive while the
    // worker waits.
    fakes::FakeResponse slow = respond(200, R"({"task_session_id":"ts-late"})");
    slow.delayMilliseconds = 3000;
    service.replyOnceTo("member/task/create", slow);
    client->prepareTaskSession(QStringLiteral("P-7"), QStringLiteral("full"));
    const auto token = std::make_shared<platform::CancelToken>();
    platform::Error error;
    // A non-null start value lets the null check below prove that the call returned and assigned
    // its result.
    QString text = QStringLiteral("unset");
    std::thread worker([&] {
        // The scope attaches the token to this thread's calls, so cancelling it reaches the
        // waiting polish.
        platform::CancelScope scope(token);
        text = client->polishTranscript("x", "", QStringLiteral("P-7"), &error);
    });
    // Cancelling only after the create request has reached the service means the worker has
    // already asked for its session.
    ASSERT_TRUE(runUntil([&] { return service.requests().size() == 1; }));
    token->cancel();
    // Joining before the checks makes the worker's writes to text and error visible to this
    // thread.
    worker.join();
    EXPECT_TRUE(text.isNull());
    EXPECT_EQ(error.code, platform::http::kCancelled);
    // A cancelled wait reports the cancellation code with status NETWORK_ERROR, and nothing past
    // the session creation is sent.
    EXPECT_EQ(LXMembershipErrorStatus(error), QStringLiteral("NETWORK_ERROR"));
    EXPECT_EQ(service.paths(), QStringList{"member/task/create"});
}

} // namespace
