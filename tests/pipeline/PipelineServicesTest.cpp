/*
 * Exercises the transcription and polish services, which run a caller's operation on a work queue
 * for a session and deliver either a text or an error to a completion on the main thread. The
 * fixture shares one coordinator between a concurrent transcription queue and a serial polish
 * queue. Tests start a session, submit an operation, pump the main event queue with waitFor until
 * the completion runs, then cancel so the next row can begin. Tables map each operation outcome to
 * a domain, code and message. Other tests cover dropped outcomes of ended sessions, one-at-a-time
 * polishing, cancelled HTTP requests and construction without a coordinator or queue.
 */
#include "fakes/FakeHttpServer.h"
#include "pipeline/LXPolishService.h"
#include "pipeline/LXTranscriptionService.h"
#include "platform/Http.h"
#include "support/TimeLimits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

namespace {

// calls counts completions so a second delivery would show, and onMainThread is taken at the
// moment the completion runs.
struct Outcome {
    int calls = 0;
    QString result;
    std::optional<platform::Error> error;
    bool onMainThread = false;
};

void processMainQueue() {
    // Several rounds so that events posted while an earlier round ran are delivered too.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Polls for about 5000 ms scaled by stretchedMs, pumping the main queue each pass because
// completions arrive there; the final check lets success on the last pass count.
bool waitFor(const std::function<bool()> &done) {
    QElapsedTimer timer;
    timer.start();
    const int budget = testsupport::stretchedMs(5000);
    while (!done() && timer.elapsed() < budget) {
        processMainQueue();
        QThread::msleep(1);
    }
    return done();
}

class PipelineServices : public testing::Test {
protected:
    // Members initialise in declaration order, so the coordinator and both queues exist before the
    // services that take them.
    std::shared_ptr<LXPipelineCoordinator> coordinator = std::make_shared<LXPipelineCoordinator>();
    std::shared_ptr<platform::WorkQueue> transcriptionQueue = std::make_shared<platform::WorkQueue>(
        QStringLiteral("com.quolmar.brindlecove.transcription"), platform::WorkQueue::Kind::Concurrent);
    std::shared_ptr<platform::WorkQueue> polishQueue = std::make_shared<platform::WorkQueue>(
        QStringLiteral("com.quolmar.brindlecove.polish"), platform::WorkQueue::Kind::Serial);
    LXTranscriptionService transcription{coordinator, transcriptionQueue};
    LXPolishService polish{coordinator, polishQueue};

    LXServiceCompletion recordInto(Outcome &outcome) {
        // Captures outcome by reference, so the Outcome must outlive any delivery of this
        // completion.
        return [&outcome](const QString &result, const std::optional<platform::Error> &error) {
            ++outcome.calls;
            outcome.result = result;
            outcome.error = error;
            outcome.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    }

    // Waits until queued work and its hand-over to the main queue are done.
    void settle() {
        // The queues are drained before the main queue because queued work hands its outcome over
        // to the main queue.
        transcriptionQueue->waitUntilIdle();
        polishQueue->waitUntilIdle();
        processMainQueue();
    }

    LXPipelineSession transcribingSession() {
        // No context is attached; the services need only a current session in the right state.
        const LXPipelineSession s = coordinator->beginRecordingInRawMode(false);
        coordinator->markTranscribing(s);
        return s;
    }
};

// Operations that answer a text, fail, or throw.
LXTranscriptionOperation answering(const QString &text) {
    return [text](platform::Error *) { return text; };
}
// Sets an error and still returns a text, to show that the error decides the outcome.
LXTranscriptionOperation failingWithText() {
    return [](platform::Error *error) {
        platform::setError(error,
                           platform::Error(QStringLiteral("Brindlecove"), 401, QStringLiteral("缺少密钥")));
        return QStringLiteral("ignored text");
    };
}
LXTranscriptionOperation throwing(const char *reason) {
    return [reason](platform::Error *) -> QString { throw std::runtime_error(reason); };
}
// Throws an int, not a std::exception, so no reason text is available.
LXTranscriptionOperation throwingAnything() {
    return [](platform::Error *) -> QString { throw 42; };
}

struct Expected {
    QString result;
    // Also used as the switch in expectOutcome: an empty domain means a text is expected.
    QString domain; // empty: a text is expected
    qint64 code = 0;
    QString message;
};

Expected text(const QString &result) {
    return {result, QString(), 0, QString()};
}
Expected failure(const QString &domain, qint64 code, const QString &message) {
    return {QString(), domain, code, message};
}

void expectOutcome(const Outcome &outcome, const Expected &expected) {
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);
    if (expected.domain.isEmpty()) {
        EXPECT_FALSE(outcome.error.has_value());
        EXPECT_EQ(outcome.result, expected.result);
        return;
    }
    ASSERT_TRUE(outcome.error.has_value());
    // On failure the result must be a null string, not merely an empty one.
    EXPECT_TRUE(outcome.result.isNull());
    EXPECT_EQ(outcome.error->domain, expected.domain);
    EXPECT_EQ(outcome.error->code, expected.code);
    EXPECT_EQ(outcome.error->message, expected.message);
}

} // namespace

TEST_F(PipelineServices, TranscriptionTurnsEveryOutcomeIntoATextOrAnError) {
    const QString domain = LXTranscriptionServiceErrorDomain;
    struct Row {
        const char *name;
        LXTranscriptionOperation operation;
        Expected expected;
    };
    // Text passes through untrimmed; blank or null text gives code 1; the operation's own error
    // passes through unchanged; a std::exception gives code 2 with its reason, or a fixed text
    // when the reason is empty or the exception is of another kind; a null operation gives code 3.
    const Row rows[] = {
        {"text kept untrimmed", answering(QStringLiteral("  你好 \n")), text(QStringLiteral("  你好 \n"))},
        {"blank text", answering(QStringLiteral(" \n\t")),
         failure(domain, 1, QStringLiteral("未检测到语音"))},
        {"no text", answering(QString()), failure(domain, 1, QStringLiteral("未检测到语音"))},
        {"own error wins over text", failingWithText(),
         failure(QStringLiteral("Brindlecove"), 401, "缺少密钥")},
        {"exception with reason", throwing("socket closed"),
         failure(domain, 2, QStringLiteral("socket closed"))},
        {"exception without reason", throwing(""), failure(domain, 2, QStringLiteral("转写任务异常终止。"))},
        {"exception of no known kind", throwingAnything(),
         failure(domain, 2, QStringLiteral("转写任务异常终止。"))},
        {"no operation", nullptr, failure(domain, 3, QStringLiteral("转写任务无效。"))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const LXPipelineSession s = transcribingSession();
        Outcome outcome;
        transcription.performForSession(s, row.operation, recordInto(outcome));
        EXPECT_EQ(outcome.calls, 0); // never on the calling thread
        ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
        expectOutcome(outcome, row.expected);
        // Ends the session so the next row's begin is not refused as busy.
        coordinator->cancelSession(s);
    }
}

TEST_F(PipelineServices, PolishTurnsEveryOutcomeIntoATextOrAnError) {
    const QString domain = LXPolishServiceErrorDomain;
    const auto answer = [](const QString &text) -> LXPolishOperation {
        return [text](const QString &, platform::Error *) { return text; };
    };
    const auto raise = [](const char *reason) -> LXPolishOperation {
        return [reason](const QString &, platform::Error *) -> QString { throw std::runtime_error(reason); };
    };
    const LXPolishOperation echo = [](const QString &transcript, platform::Error *) {
        return transcript + "!";
    };
    struct Row {
        const char *name;
        QString transcript;
        LXPolishOperation operation;
        Expected expected;
    };
    // Codes run 1 for a blank transcript, 2 for a blank or null result, 3 for an exception and 4
    // for a null operation; the third row shows that the transcript is checked before the
    // operation.
    const Row rows[] = {
        {"untrimmed transcript reaches the operation", QStringLiteral(" 原文 "), echo,
         text(QStringLiteral(" 原文 !"))},
        {"surrounding spaces kept", QStringLiteral("x"), answer(QStringLiteral("  好  ")),
         text(QStringLiteral("  好  "))},
        {"blank transcript before missing operation", QString(), nullptr,
         failure(domain, 1, QStringLiteral("没有可润色的转写文本。"))},
        {"blank transcript", QStringLiteral(" \n "), echo,
         failure(domain, 1, QStringLiteral("没有可润色的转写文本。"))},
        {"blank result", QStringLiteral("x"), answer(QStringLiteral("   ")),
         failure(domain, 2, "润色结果为空。")},
        {"no result", QStringLiteral("x"), answer(QString()),
         failure(domain, 2, QStringLiteral("润色结果为空。"))},
        {"exception with reason", QStringLiteral("x"), raise("bad reply"), failure(domain, 3, "bad reply")},
        {"exception without reason", QStringLiteral("x"), raise(""),
         failure(domain, 3, "润色任务异常终止。")},
        {"no operation", QStringLiteral("x"), nullptr, failure(domain, 4, QStringLiteral("润色任务无效。"))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const LXPipelineSession s = transcribingSession();
        // Polish work is submitted only after the session moves to Polishing.
        coordinator->markPolishing(s);
        Outcome outcome;
        polish.performForSession(s, row.transcript, row.operation, recordInto(outcome));
        ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
        expectOutcome(outcome, row.expected);
        coordinator->cancelSession(s);
    }
}

TEST_F(PipelineServices, RunsOperationsOnTheirOwnQueues) {
    const LXPipelineSession s = transcribingSession();
    bool onTranscriptionQueue = false;
    Outcome outcome;
    transcription.performForSession(
        s,
        [&](platform::Error *) {
            // Read inside the operation, so it reports the thread the service ran it on.
            onTranscriptionQueue = transcriptionQueue->isCurrent();
            return QStringLiteral("text");
        },
        recordInto(outcome));
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_TRUE(onTranscriptionQueue);
    EXPECT_EQ(transcriptionQueue->label(), QStringLiteral("com.quolmar.brindlecove.transcription"));
}

TEST_F(PipelineServices, DropsOutcomesOfSessionsThatAreNoLongerCurrent) {
    // Cancelled while the operation runs.
    {
        // The two promises hold the operation mid-run until the session has been cancelled, so the
        // outcome is produced only after the session is stale.
        const LXPipelineSession s = transcribingSession();
        std::promise<void> started, release;
        Outcome outcome;
        transcription.performForSession(
            s,
            [&](platform::Error *) {
                started.set_value();
                release.get_future().wait();
                return QStringLiteral("late text");
            },
            recordInto(outcome));
        started.get_future().wait();
        coordinator->cancelSession(s);
        release.set_value();
        settle();
        EXPECT_EQ(outcome.calls, 0);
    }
    // Cancelled after the outcome was handed to the main queue, before it ran there.
    {
        const LXPipelineSession s = transcribingSession();
        Outcome outcome;
        transcription.performForSession(s, answering(QStringLiteral("text")), recordInto(outcome));
        // Once the queue is idle the outcome has been posted to the main queue but not yet run, so
        // the check that drops it must happen on the main queue.
        transcriptionQueue->waitUntilIdle();
        coordinator->cancelSession(s);
        processMainQueue();
        EXPECT_EQ(outcome.calls, 0);
    }
    // Submitted for a stale session, or without a completion: the operation never runs.
    {
        // Covers a stale session, a null session and a null completion, plus a polish for a stale
        // session with no operation; none of them may run the operation.
        const LXPipelineSession stale = transcribingSession();
        coordinator->cancelSession(stale);
        const LXPipelineSession current = transcribingSession();
        std::atomic<int> runs = 0;
        const auto counting = [&runs](platform::Error *) {
            ++runs;
            return QStringLiteral("x");
        };
        Outcome outcome;
        transcription.performForSession(stale, counting, recordInto(outcome));
        transcription.performForSession(LXPipelineSession(), counting, recordInto(outcome));
        transcription.performForSession(current, counting, nullptr);
        polish.performForSession(stale, QStringLiteral("x"), nullptr, recordInto(outcome));
        settle();
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(outcome.calls, 0);
    }
}

TEST_F(PipelineServices, PolishesOneAtATimeInSubmissionOrder) {
    std::atomic<int> running = 0, mostAtOnce = 0;
    std::vector<int> order;
    std::mutex orderMutex;
    std::promise<void> firstStarted;
    const auto polishing = [&](int index) -> LXPolishOperation {
        return [&, index](const QString &transcript, platform::Error *) {
            // Records the highest number of operations running at once; more than 1 would mean the
            // serial queue overlapped work.
            mostAtOnce = std::max(mostAtOnce.load(), ++running);
            if (index == 1)
                firstStarted.set_value();
            QThread::msleep(50);
            {
                std::lock_guard lock(orderMutex);
                order.push_back(index);
            }
            --running;
            return transcript;
        };
    };
    const LXPipelineSession first = transcribingSession();
    coordinator->markPolishing(first);
    Outcome firstOutcome, secondOutcome;
    polish.performForSession(first, QStringLiteral("one"), polishing(1), recordInto(firstOutcome));
    // Waits until the first polish is running, so the cancel and the second submission arrive
    // while it is busy.
    firstStarted.get_future().wait();
    coordinator->cancelSession(first);
    const LXPipelineSession second = transcribingSession();
    coordinator->markPolishing(second);
    polish.performForSession(second, QStringLiteral("two"), polishing(2), recordInto(secondOutcome));
    ASSERT_TRUE(waitFor([&] { return secondOutcome.calls > 0; }));
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The first operation still runs to the end, but its outcome is dropped because its session
    // was cancelled.
    EXPECT_EQ(firstOutcome.calls, 0);
    EXPECT_EQ(secondOutcome.result, QStringLiteral("two"));
}

// The polish queue is serial: without the cancelled session's request ending, the next
// dictation's polish would wait behind it for the whole timeout.
TEST_F(PipelineServices, CancellingASessionEndsItsRequestSoTheNextPolishRunsAtOnce) {
    // The server echoes the body and holds the reply to "one" for 30 s, longer than both the
    // request's 20 s timeout and waitFor's 5 s budget, so the second polish finishing in time
    // shows the first request was ended by the cancel.
    fakes::FakeHttpServer server([](const fakes::FakeRequest &request) {
        fakes::FakeResponse response = fakes::respond(200, request.body);
        if (request.body == "one")
            response.delayMilliseconds = 30000;
        return response;
    });
    // Atomic because the operation writes it on the polish queue while the test thread reads it.
    std::atomic<qint64> firstErrorCode = 0;
    const LXPolishOperation posting = [&](const QString &transcript, platform::Error *error) {
        platform::http::Request request; // takes the session's token from the service
        request.method = "POST";
        request.url = QUrl(server.baseURL() + "/polish");
        request.timeoutSeconds = 20;
        const auto response = platform::http::send(request, transcript.toUtf8(), error);
        if (transcript == QStringLiteral("one") && error)
            firstErrorCode = error->code;
        return response ? QString::fromUtf8(response->body) : QString();
    };
    const LXPipelineSession first = transcribingSession();
    coordinator->markPolishing(first);
    Outcome firstOutcome, secondOutcome;
    polish.performForSession(first, QStringLiteral("one"), posting, recordInto(firstOutcome));
    // Polls for up to about 10 s until the server has seen the first request, so the cancel hits a
    // request in flight.
    for (int waited = 0; server.requests().isEmpty() && waited < 10000; ++waited)
        QThread::msleep(1);
    coordinator->cancelSession(first);

    const LXPipelineSession second = transcribingSession();
    coordinator->markPolishing(second);
    polish.performForSession(second, QStringLiteral("two"), posting, recordInto(secondOutcome));
    ASSERT_TRUE(waitFor([&] { return secondOutcome.calls > 0; })); // waits 5 s at most
    EXPECT_EQ(secondOutcome.result, QStringLiteral("two"));
    EXPECT_EQ(firstOutcome.calls, 0);
    EXPECT_EQ(firstErrorCode, platform::http::kCancelled);
    // Both requests reached the server; the first was ended on the client side with the cancelled
    // code.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(PipelineServicesDeathTest, RequireACoordinatorAndAQueue) {
    // The threadsafe style runs the death check in a freshly started process instead of a fork,
    // because the work queues may already own threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto queue =
        std::make_shared<platform::WorkQueue>(QStringLiteral("q"), platform::WorkQueue::Kind::Serial);
    EXPECT_DEATH(LXTranscriptionService(nullptr, queue),
                 "Invalid parameter not satisfying: pipelineCoordinator");
    EXPECT_DEATH(LXPolishService(std::make_shared<LXPipelineCoordinator>(), nullptr),
                 "Invalid parameter not satisfying: workQueue");
}
