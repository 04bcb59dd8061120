/*
 * Checks the pipeline coordinator's state machine and the history and metrics records it emits
 * when a session ends. The helpers build a shared history context, log the order in which the
 * history, metrics and state handlers fire, drive a fresh coordinator into a chosen state, and run
 * one command against it. The table test tries every state, raw flag and command against an
 * explicit transition table. Other tests cover session staleness across generations, cancel
 * tokens, recovery checks, context attachment, how record fields are derived, and handlers running
 * without the coordinator's lock. The last test calls the record builder directly.
 */
#include "pipeline/LXPipelineCoordinator.h"
#include "pipeline/LXPipelineHistoryRecordBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <vector>

using State = LXPipelineState;

namespace {

// The raw transcript "raw" has three characters and the default final text "final" is non-empty,
// so a session driven with this context ends with a history record unless a test passes an empty
// final text.
std::shared_ptr<LXPipelineHistoryContext> makeContext(const QString &finalText = QStringLiteral("final")) {
    auto context = std::make_shared<LXPipelineHistoryContext>(
        QStringLiteral("openai"), QStringLiteral("whisper-1"), QStringLiteral("deepseek"),
        QStringLiteral("deepseek-chat"), QStringLiteral("风格1 · 自然"), QStringLiteral("Editor"));
    context->rawTranscript = QStringLiteral("raw");
    context->finalText = finalText;
    return context;
}

// Records every handler call as "history", "metrics" or "state:<n>".
struct Recorder {
    // The table test compares this list whole, so it holds every handler call in firing order;
    // records and metrics keep the payloads for field checks.
    std::vector<std::string> calls;
    std::vector<LXHistoryRecord> records;
    std::vector<LXMetricsRecord> metrics;

    // Replaces all three handlers and captures this, so the recorder must outlive every
    // coordinator call that can fire them. The state number is the enum's integer value: 0 Idle, 1
    // Recording, 2 Transcribing, 3 Polishing, 4 Inserting, 5 Cancelled, 6 Failed, as the
    // transition table's expected lists show.
    void install(LXPipelineCoordinator &coordinator) {
        coordinator.setHistoryHandler([this](const LXPipelineSession &, const LXHistoryRecord &record) {
            calls.push_back("history");
            records.push_back(record);
        });
        coordinator.setMetricsHandler([this](const LXPipelineSession &, const LXMetricsRecord &row) {
            calls.push_back("metrics");
            metrics.push_back(row);
        });
        coordinator.setStateChangeHandler([this](const LXPipelineSession &, State state) {
            calls.push_back("state:" + std::to_string(static_cast<int>(state)));
        });
    }
};

// Drives a coordinator into `target`; answers the session that got there (a stale one
// for the resting states).
LXPipelineSession driveTo(LXPipelineCoordinator &c, State target, bool raw) {
    // The context is attached first because attaching is refused once the session has left
    // Recording. Reaching Idle takes a full run ending in completeSession, and raw sessions skip
    // markPolishing because they go from Transcribing straight to Inserting.
    LXPipelineSession s = c.beginRecordingInRawMode(raw);
    c.attachHistoryContext(makeContext(), s);
    if (target == State::Recording)
        return s;
    // Cancelled and Failed are reached straight from Recording, so the returned session has
    // already ended and is stale.
    if (target == State::Cancelled) {
        c.cancelSession(s);
        return s;
    }
    if (target == State::Failed) {
        c.failSession(s, nullptr);
        return s;
    }
    c.markTranscribing(s);
    if (target == State::Transcribing)
        return s;
    if (!raw)
        c.markPolishing(s);
    if (target == State::Polishing)
        return s;
    c.markInserting(s);
    if (target == State::Idle)
        c.completeSession(s);
    return s;
}

// Each value maps to exactly one coordinator call in run, which keeps the transition table free of
// lambdas.
enum class Command {
    Begin,
    RecoverToTranscribing,
    RecoverToPolishing,
    MarkTranscribing,
    MarkPolishing,
    MarkInserting,
    Complete,
    Fail,
    Cancel,
    CancelWithStatus
};

// Runs the command; answers whether it was accepted.
bool run(LXPipelineCoordinator &c, Command command, const LXPipelineSession &s, bool raw) {
    const QString id = s.identifierString();
    switch (command) {
    case Command::Begin:
        return !c.beginRecordingInRawMode(raw).isNull();
    case Command::RecoverToTranscribing:
        return !c.beginRecovery(id, raw, State::Transcribing, makeContext()).isNull();
    case Command::RecoverToPolishing:
        return !c.beginRecovery(id, raw, State::Polishing, makeContext()).isNull();
    case Command::MarkTranscribing:
        return c.markTranscribing(s);
    case Command::MarkPolishing:
        return c.markPolishing(s);
    case Command::MarkInserting:
        return c.markInserting(s);
    case Command::Complete:
        return c.completeSession(s);
    case Command::Fail:
        return c.failSession(s, nullptr);
    case Command::Cancel:
        return c.cancelSession(s);
    case Command::CancelWithStatus:
        // Unlike plain Cancel, passing the cancelled status makes the coordinator emit history and
        // metrics, as records5 against the bare "state:5" list shows.
        return c.cancelSession(s, LXHistoryStatusCancelled);
    }
    // Not reached for any declared Command; it gives the function a return on every path.
    return false;
}

} // namespace

TEST(LXPipelineCoordinator, FollowsItsTransitionTableAndRefusesEverythingElse) {
    struct Transition {
        State from;
        Command command;
        // Bit mask tested against 1 for normal and 2 for raw sessions, so 3 matches both.
        int rawModes; // 1 normal sessions only, 2 raw sessions only, 3 both
        State to;
        // How much generation() rises on acceptance: 1 for begin, recover and either cancel, 0 for
        // the marks, completion and failure.
        int generationStep;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> stateOnly1 = {"state:1"}, stateOnly2 = {"state:2"},
                                   stateOnly3 = {"state:3"}, stateOnly4 = {"state:4"};
    // Ending a session fires history, then metrics, then the state change to the resting state, so
    // observers see the record before the state.
    const std::vector<std::string> records0 = {"history", "metrics", "state:0"},
                                   records5 = {"history", "metrics", "state:5"},
                                   records6 = {"history", "metrics", "state:6"};
    std::vector<Transition> table;
    // Begin and both recoveries are accepted from each of the three resting states and refused
    // from every busy one, since no other row names them.
    for (const State rest : {State::Idle, State::Cancelled, State::Failed}) {
        table.push_back({rest, Command::Begin, 3, State::Recording, 1, stateOnly1});
        table.push_back({rest, Command::RecoverToTranscribing, 3, State::Transcribing, 1, stateOnly2});
        table.push_back({rest, Command::RecoverToPolishing, 3, State::Polishing, 1, stateOnly3});
    }
    table.push_back({State::Recording, Command::MarkTranscribing, 3, State::Transcribing, 0, stateOnly2});
    table.push_back({State::Transcribing, Command::MarkPolishing, 1, State::Polishing, 0, stateOnly3});
    table.push_back({State::Polishing, Command::MarkInserting, 1, State::Inserting, 0, stateOnly4});
    table.push_back({State::Transcribing, Command::MarkInserting, 2, State::Inserting, 0, stateOnly4});
    table.push_back({State::Inserting, Command::Complete, 3, State::Idle, 0, records0});
    for (const State busy : {State::Recording, State::Transcribing, State::Polishing, State::Inserting}) {
        table.push_back({busy, Command::Fail, 3, State::Failed, 0, records6});
        table.push_back({busy, Command::Cancel, 3, State::Cancelled, 1, {"state:5"}});
        table.push_back({busy, Command::CancelWithStatus, 3, State::Cancelled, 1, records5});
    }

    const Command commands[] = {Command::Begin,
                                Command::RecoverToTranscribing,
                                Command::RecoverToPolishing,
                                Command::MarkTranscribing,
                                Command::MarkPolishing,
                                Command::MarkInserting,
                                Command::Complete,
                                Command::Fail,
                                Command::Cancel,
                                Command::CancelWithStatus};
    // Walks states 0 through 6 by casting integers, which assumes those are the enum's values.
    for (int from = 0; from <= 6; ++from) {
        for (const bool raw : {false, true}) {
            // A raw session never rests in the polishing state.
            if (raw && static_cast<State>(from) == State::Polishing)
                continue;
            for (const Command command : commands) {
                SCOPED_TRACE(testing::Message() << "from " << from << " raw " << raw << " command "
                                                << static_cast<int>(command));
                LXPipelineCoordinator c;
                const LXPipelineSession s = driveTo(c, static_cast<State>(from), raw);
                ASSERT_EQ(c.state(), static_cast<State>(from));
                // Installed only after driveTo, so the recorded calls belong to the command under
                // test alone.
                Recorder recorder;
                recorder.install(c);
                const quint64 generation = c.generation();

                // A missing match means the command must be refused and leave state, generation
                // and handler calls untouched. For example, Transcribing with MarkInserting
                // matches only when raw is set, because that row's mask is 2.
                const Transition *expected = nullptr;
                for (const Transition &t : table) {
                    if (static_cast<int>(t.from) == from && t.command == command &&
                        (t.rawModes & (raw ? 2 : 1)))
                        expected = &t;
                }
                EXPECT_EQ(run(c, command, s, raw), expected != nullptr);
                EXPECT_EQ(c.state(), expected ? expected->to : static_cast<State>(from));
                EXPECT_EQ(c.generation(), generation + (expected ? expected->generationStep : 0));
                EXPECT_EQ(recorder.calls, expected ? expected->calls : std::vector<std::string>{});
                // A current session exists exactly while the state is Recording through Inserting,
                // which also relies on the enum's order.
                const bool busyAfter = c.state() >= State::Recording && c.state() <= State::Inserting;
                EXPECT_EQ(c.currentSession().isNull(), !busyAfter);
            }
        }
    }
}

// Generations climb 1 at the first begin, 2 at the second begin, 3 at the cancel and 4 at the
// recovery; completion does not add one.
TEST(LXPipelineCoordinator, EndedSessionsAreNeverCurrentAgain) {
    LXPipelineCoordinator c;
    const LXPipelineSession first = driveTo(c, State::Inserting, false);
    EXPECT_EQ(first.generation(), 1u);
    EXPECT_TRUE(c.isCurrentSession(first));
    ASSERT_TRUE(c.completeSession(first));
    EXPECT_FALSE(c.isCurrentSession(first));
    const LXPipelineSession second = c.beginRecordingInRawMode(false);
    EXPECT_EQ(second.generation(), 2u);
    EXPECT_FALSE(c.isCurrentSession(first));
    // A stale session's calls are refused even when they would be valid for the current session's
    // state.
    EXPECT_FALSE(c.markTranscribing(first));

    // A recovery keeps the identifier, yet the cancelled session object stays stale.
    ASSERT_TRUE(c.cancelSession(second));
    // Recovery accepts the cancelled session's identifier and starts a new generation, so the
    // identifier matches while the session value differs.
    const LXPipelineSession recovered =
        c.beginRecovery(second.identifierString(), false, State::Transcribing, makeContext());
    ASSERT_FALSE(recovered.isNull());
    EXPECT_EQ(recovered.identifier(), second.identifier());
    EXPECT_EQ(recovered.generation(), 4u);
    EXPECT_TRUE(c.isCurrentSession(recovered));
    EXPECT_FALSE(c.isCurrentSession(second));
    EXPECT_FALSE(c.isCurrentSession(LXPipelineSession()));
}

// Work still running for a session that ended can only be dropped: its token is
// cancelled whichever way the session ends, and a refused call leaves it alone.
TEST(LXPipelineCoordinator, CancelsTheSessionTokenWhenTheSessionEnds) {
    // Each ending is tried on its own fresh coordinator driven to Inserting.
    const std::pair<const char *, std::function<bool(LXPipelineCoordinator &, const LXPipelineSession &)>>
        endings[] = {
            {"completed", [](auto &c, const auto &s) { return c.completeSession(s); }},
            {"failed", [](auto &c, const auto &s) { return c.failSession(s, nullptr); }},
            {"cancelled", [](auto &c, const auto &s) { return c.cancelSession(s); }},
            {"cancelled with status",
             [](auto &c, const auto &s) { return c.cancelSession(s, LXHistoryStatusCancelled); }},
        };
    for (const auto &[name, end] : endings) {
        SCOPED_TRACE(name);
        LXPipelineCoordinator c;
        const LXPipelineSession session = driveTo(c, State::Inserting, false);
        ASSERT_TRUE(session.cancelToken());
        // Cancelling a null session is refused, and the next line confirms it left the live
        // session's token untouched.
        EXPECT_FALSE(c.cancelSession(LXPipelineSession()));
        EXPECT_FALSE(session.cancelToken()->isCancelled());
        ASSERT_TRUE(end(c, session));
        EXPECT_TRUE(session.cancelToken()->isCancelled());

        // A new session gets its own token, not the cancelled one.
        const LXPipelineSession next = c.beginRecordingInRawMode(false);
        ASSERT_TRUE(next.cancelToken());
        EXPECT_FALSE(next.cancelToken()->isCancelled());
    }
}

TEST(LXPipelineCoordinator, RefusesMalformedRecoveryWithoutTouchingTheGeneration) {
    // Rows that carry a valid identifier use this braceless UUID, so each row fails for its named
    // reason alone.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    struct Row {
        const char *name;
        QString identifier;
        State startingState;
        bool withContext;
    };
    // Recovery accepts only Transcribing or Polishing as the starting state, a braceless UUID as
    // the identifier, and a non-null context.
    const Row rows[] = {
        {"inserting is no starting state", uuid, State::Inserting, true},
        {"recording is no starting state", uuid, State::Recording, true},
        {"empty identifier", QStringLiteral(""), State::Transcribing, true},
        {"no context", uuid, State::Transcribing, false},
        {"not a UUID", QStringLiteral("session-1"), State::Polishing, true},
        {"UUID in braces", QUuid::createUuid().toString(), State::Polishing, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LXPipelineCoordinator c;
        EXPECT_TRUE(c.beginRecovery(row.identifier, false, row.startingState,
                                    row.withContext ? makeContext() : nullptr)
                        .isNull());
        // A refused recovery neither advances the generation nor leaves Idle.
        EXPECT_EQ(c.generation(), 0u);
        EXPECT_EQ(c.state(), State::Idle);
    }
}

TEST(LXPipelineCoordinator, AttachesOneContextWhileRecordingOnly) {
    LXPipelineCoordinator c;
    const LXPipelineSession s = c.beginRecordingInRawMode(false);
    // A null context is refused, and only the first non-null attach for a session is accepted.
    EXPECT_FALSE(c.attachHistoryContext(nullptr, s));
    EXPECT_TRUE(c.attachHistoryContext(makeContext(), s));
    EXPECT_FALSE(c.attachHistoryContext(makeContext(), s));

    // Begin is refused while a session is busy, which shows as a null session.
    const LXPipelineSession other = c.beginRecordingInRawMode(false);
    EXPECT_TRUE(other.isNull());
    c.markTranscribing(s);
    // A separate coordinator that never attached a context shows that attaching after Recording is
    // refused because of the state, not because of a duplicate.
    LXPipelineCoordinator fresh;
    const LXPipelineSession t = fresh.beginRecordingInRawMode(false);
    fresh.markTranscribing(t);
    EXPECT_FALSE(fresh.attachHistoryContext(makeContext(), t));
}

TEST(LXPipelineCoordinator, BuildsTheHistoryRecordFromTheContextAtTheEnd) {
    LXPipelineCoordinator c;
    Recorder recorder;
    recorder.install(c);
    const LXPipelineSession s = c.beginRecordingInRawMode(false);
    // The coordinator keeps the shared pointer, so changes made after attaching still show in the
    // record built at the end.
    auto context = makeContext();
    c.attachHistoryContext(context, s);
    // Later changes to the attached object are what the record shows.
    context->finalText = QStringLiteral("polished");
    context->recordingSeconds = std::numeric_limits<double>::quiet_NaN();
    context->transcribeSeconds = 1.5;
    context->polishSeconds = -1;
    context->insertionStatus = QString();
    context->speechDetected = true;
    context->audioMetrics = {{QStringLiteral("retryCount"), 2},
                             {QStringLiteral("appVersion"), QStringLiteral("x")}};
    c.markTranscribing(s);
    c.markPolishing(s);
    c.markInserting(s);
    ASSERT_TRUE(c.completeSession(s));

    ASSERT_EQ(recorder.records.size(), 1u);
    const LXHistoryRecord &record = recorder.records.front();
    EXPECT_EQ(record.sessionIdentifier(), s.identifierString());
    // The record stores the identifier in upper case.
    EXPECT_EQ(record.sessionIdentifier(), record.sessionIdentifier().toUpper());
    EXPECT_EQ(record.generation(), s.generation());
    EXPECT_EQ(record.finalText(), QStringLiteral("polished"));
    EXPECT_EQ(record.status(), LXHistoryStatusCompleted);
    EXPECT_TRUE(record.errorMessage().isNull());
    // The NaN recording time and the negative polish time both come out as 0, so the total of 1.5
    // equals the transcription time alone.
    EXPECT_EQ(record.recordingSeconds(), 0.0);
    EXPECT_EQ(record.polishSeconds(), 0.0);
    EXPECT_EQ(record.totalSeconds(), 1.5);
    // A null insertion status is replaced with a fixed label.
    EXPECT_EQ(record.insertionStatus(), QStringLiteral("未插入"));
    EXPECT_EQ(record.targetApp(), QStringLiteral("Editor"));
    const QVariantMap d = record.developerDiagnostics();
    // Audio metrics are copied into the diagnostics, but a key the builder sets itself, such as
    // appVersion, replaces the context's value.
    EXPECT_EQ(d.value(QStringLiteral("retryCount")), 2);
    EXPECT_NE(d.value(QStringLiteral("appVersion")), QStringLiteral("x"));
    EXPECT_EQ(d.value(QStringLiteral("audioPipelineVersion")), QStringLiteral("mono-trim-opus-v2"));
    EXPECT_EQ(d.value(QStringLiteral("diagnosticsSchemaVersion")), QStringLiteral("1"));
    EXPECT_EQ(d.value(QStringLiteral("buildProfile")), QStringLiteral("internal"));
    // Lengths come from the context: "raw" gives 3 and "polished" gives 8.
    EXPECT_EQ(d.value(QStringLiteral("inputTextLength")).toInt(), 3);
    EXPECT_EQ(d.value(QStringLiteral("outputTextLength")).toInt(), 8);
    EXPECT_EQ(d.value(QStringLiteral("speechDetected")), true);
    EXPECT_EQ(d.value(QStringLiteral("emptyResult")), 0);
    EXPECT_EQ(d.value(QStringLiteral("outcomeStage")), QStringLiteral("completed"));
    EXPECT_FALSE(d.contains(QStringLiteral("failureCategory")));
}

TEST(LXPipelineCoordinator, LabelsRawModeSessionsAsSkipped) {
    LXPipelineCoordinator c;
    Recorder recorder;
    recorder.install(c);
    // The raw flag chosen here decides both the skipped polish labels and the rawOnly metrics
    // field.
    const LXPipelineSession s = c.beginRecordingInRawMode(true);
    auto context = makeContext();
    context->transcribeSeconds = 2;
    context->polishSeconds = 5;
    c.attachHistoryContext(context, s);
    c.markTranscribing(s);
    c.markInserting(s);
    c.completeSession(s);
    ASSERT_EQ(recorder.records.size(), 1u);
    const LXHistoryRecord &record = recorder.records.front();
    EXPECT_TRUE(record.isRawOnly());
    EXPECT_EQ(record.polishProvider(), QStringLiteral("已跳过"));
    EXPECT_EQ(record.polishModel(), QStringLiteral("已跳过"));
    EXPECT_EQ(record.polishLevel(), QStringLiteral("已跳过润色"));
    // Polish time is forced to 0 for raw sessions although the context says 5, so the total is the
    // transcription's 2.
    EXPECT_EQ(record.polishSeconds(), 0.0);
    EXPECT_EQ(record.totalSeconds(), 2.0);
    EXPECT_EQ(recorder.metrics.front().value(QStringLiteral("rawOnly")), true);
}

TEST(LXPipelineCoordinator, RecordsFailuresAndCancelsWithTheirOutcome) {
    {
        LXPipelineCoordinator c;
        Recorder recorder;
        recorder.install(c);
        const LXPipelineSession s = driveTo(c, State::Transcribing, false);
        const platform::Error error(QStringLiteral("Brindlecove"), 1,
                                    QStringLiteral("Invalid API key sk-123\nmore"));
        // Extra fields given to failSession are merged into the metrics row, as the "time" check
        // shows.
        ASSERT_TRUE(c.failSession(s, &error, {{QStringLiteral("time"), QStringLiteral("01-02 03:04:05")}}));
        const LXHistoryRecord &record = recorder.records.front();
        EXPECT_EQ(record.status(), LXHistoryStatusFailed);
        // The record shows a fixed advice message instead of the error's own text, while the
        // metrics row below keeps error.message unchanged.
        EXPECT_EQ(record.errorMessage(), QStringLiteral("处理失败，请检查服务配置或网络后重试。"));
        EXPECT_EQ(record.developerDiagnostics().value(QStringLiteral("outcomeStage")),
                  QStringLiteral("pipeline_failed"));
        const LXMetricsRecord &row = recorder.metrics.front();
        EXPECT_EQ(row.value(QStringLiteral("status")), QStringLiteral("failed"));
        EXPECT_EQ(row.value(QStringLiteral("error")), error.message);
        EXPECT_EQ(row.value(QStringLiteral("time")), QStringLiteral("01-02 03:04:05"));
    }
    {
        LXPipelineCoordinator c;
        Recorder recorder;
        recorder.install(c);
        const LXPipelineSession s = driveTo(c, State::Polishing, false);
        // Failing without an error object gives the record a short fixed message and the metrics
        // row an empty error string.
        ASSERT_TRUE(c.failSession(s, nullptr));
        EXPECT_EQ(recorder.records.front().errorMessage(), QStringLiteral("处理失败"));
        EXPECT_EQ(recorder.metrics.front().value(QStringLiteral("error")), QStringLiteral(""));
    }
    {
        LXPipelineCoordinator c;
        Recorder recorder;
        recorder.install(c);
        const LXPipelineSession s = driveTo(c, State::Recording, false);
        // Only the exact cancelled status is accepted; padded, null or other strings are refused
        // and leave the session running, so the call after them still succeeds.
        EXPECT_FALSE(c.cancelSession(s, QStringLiteral(" 任务被取消 ")));
        EXPECT_FALSE(c.cancelSession(s, QString()));
        EXPECT_FALSE(c.cancelSession(s, QStringLiteral("取消")));
        ASSERT_TRUE(c.cancelSession(s, LXHistoryStatusCancelled));
        const LXHistoryRecord &record = recorder.records.front();
        EXPECT_EQ(record.status(), LXHistoryStatusCancelled);
        // A cancel carries no error message, and its status doubles as the diagnostics
        // failureCategory.
        EXPECT_TRUE(record.errorMessage().isNull());
        EXPECT_EQ(record.developerDiagnostics().value(QStringLiteral("outcomeStage")),
                  QStringLiteral("no_text"));
        EXPECT_EQ(record.developerDiagnostics().value(QStringLiteral("failureCategory")),
                  LXHistoryStatusCancelled);
        EXPECT_EQ(recorder.metrics.front().value(QStringLiteral("status")), QStringLiteral("cancelled"));
    }
}

TEST(LXPipelineCoordinator, CallsTheMetricsHandlerEvenWithoutAHistoryRecord) {
    LXPipelineCoordinator c;
    Recorder recorder;
    recorder.install(c);
    // An empty final text leaves no record; no context at all leaves none either.
    LXPipelineSession s = c.beginRecordingInRawMode(false);
    // An empty final text makes completion produce no history record, yet the metrics row is still
    // emitted.
    c.attachHistoryContext(makeContext(QStringLiteral("")), s);
    c.markTranscribing(s);
    c.markPolishing(s);
    c.markInserting(s);
    ASSERT_TRUE(
        c.completeSession(s, {{QStringLiteral("rawLength"), 42}, {QStringLiteral("error"), "stale"}}));
    // This session has no context attached, so failing it also yields metrics only.
    s = c.beginRecordingInRawMode(false);
    ASSERT_TRUE(c.failSession(s, nullptr));

    EXPECT_TRUE(recorder.records.empty());
    // Without a history record the order is metrics and then the state change, for both endings.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"state:1", "state:2", "state:3", "state:4", "metrics",
                                                        "state:0", "state:1", "metrics", "state:6"}));
    const LXMetricsRecord &completed = recorder.metrics.at(0);
    EXPECT_EQ(completed.value(QStringLiteral("status")), QStringLiteral("completed"));
    // A caller-supplied rawLength is kept, but the caller's "error" value is replaced by the
    // coordinator's own empty string.
    EXPECT_EQ(completed.value(QStringLiteral("rawLength")), 42);
    EXPECT_EQ(completed.value(QStringLiteral("finalLength")).toInt(), 0);
    EXPECT_EQ(completed.value(QStringLiteral("error")), QStringLiteral(""));
    EXPECT_EQ(completed.value(QStringLiteral("generation")).toULongLong(), 1u);
    EXPECT_EQ(completed.value(QStringLiteral("rawOnly")), false);
}

TEST(LXPipelineCoordinator, CountsTheRecoveredTranscriptWhenTheRowHasNoLength) {
    LXPipelineCoordinator c;
    Recorder recorder;
    recorder.install(c);
    auto context = makeContext();
    context->rawTranscript = QStringLiteral("语音😀");
    // Recovery accepts a lower-case UUID, and the session can end from Polishing with no
    // handler-visible steps before it.
    const LXPipelineSession s = c.beginRecovery(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(),
                                                false, State::Polishing, context);
    ASSERT_TRUE(c.failSession(s, nullptr));
    // With no rawLength passed in, the row counts the transcript in UTF-16 units: two CJK
    // characters plus an emoji stored as a surrogate pair give 4.
    EXPECT_EQ(recorder.metrics.front().value(QStringLiteral("rawLength")).toInt(), 4);
}

TEST(LXPipelineCoordinator, RunsHandlersAfterReleasingTheLock) {
    LXPipelineCoordinator c;
    const LXPipelineSession s = driveTo(c, State::Inserting, false);
    LXPipelineSession startedFromHandler;
    bool otherThreadAnswered = false;
    c.setHistoryHandler([&](const LXPipelineSession &, const LXHistoryRecord &) {
        // Another thread would block forever on a lock still held here.
        auto answer = std::async(std::launch::async, [&c] { return c.state(); });
        otherThreadAnswered = answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready &&
                              answer.get() == State::Idle;
    });
    c.setMetricsHandler([&](const LXPipelineSession &, const LXMetricsRecord &) {
        // Starting a new session from inside a handler must succeed, which requires the state to
        // be Idle already and the lock to be free.
        startedFromHandler = c.beginRecordingInRawMode(false);
    });
    ASSERT_TRUE(c.completeSession(s));
    EXPECT_TRUE(otherThreadAnswered);
    EXPECT_FALSE(startedFromHandler.isNull());
    // The new session stays current after completeSession returns, so nothing done after the
    // handlers resets it.
    EXPECT_TRUE(c.isCurrentSession(startedFromHandler));
}

TEST(LXPipelineBuildHistoryRecord, ChoosesStatusAndMessageByHowTheSessionEnded) {
    const QString advice = QStringLiteral("处理失败，请检查服务配置或网络后重试。");
    struct Row {
        const char *name;
        bool completed;
        // A null error means no error object is passed to the builder; an empty one is still an
        // object.
        QString error; // null: no error object
        QString statusOverride;
        bool fallbackUsed;
        QString fallbackMessage;
        QString finalText;
        QString status; // null: no record expected
        QString message;
        QString outcomeStage;
        int emptyResult;
    };
    // A fallback keeps only the first line of its reason and puts it after a fixed prefix. A
    // reason naming a credential is replaced by the advice text, and a missing reason by a short
    // fixed text. The fallback flag is ignored for failures. A completed empty text gives no
    // record, while a no-speech status keeps one and sets emptyResult to 1.
    const Row rows[] = {
        {"completed", true, QString(), QString(), false, QString(), QStringLiteral("好"),
         LXHistoryStatusCompleted, QString(), QStringLiteral("completed"), 0},
        {"polish fell back to the raw text", true, QString(), QString(), true, QStringLiteral("超时\n细节"),
         QStringLiteral("好"), LXHistoryStatusPartialSuccess, QStringLiteral("润色失败，已使用原文：超时"),
         QStringLiteral("completed"), 0},
        {"fallback reason naming a credential", true, QString(), QString(), true,
         QStringLiteral("Bearer sk-1"), QStringLiteral("好"), LXHistoryStatusPartialSuccess,
         QStringLiteral("润色失败，已使用原文：") + advice, QStringLiteral("completed"), 0},
        {"fallback without a reason", true, QString(), QString(), true, QString(), QStringLiteral("好"),
         LXHistoryStatusPartialSuccess, QStringLiteral("润色失败，已使用原文：处理失败"),
         QStringLiteral("completed"), 0},
        {"fallback flag ignored for a failure", false, QStringLiteral("网络超时"), QString(), true,
         QStringLiteral("x"), QStringLiteral("好"), LXHistoryStatusFailed, QStringLiteral("网络超时"),
         QStringLiteral("pipeline_failed"), 0},
        {"completed with nothing to show", true, QString(), QString(), false, QString(), QStringLiteral(""),
         QString(), QString(), QString(), 0},
        {"no speech keeps a record of an empty text", false, QString(), LXHistoryStatusNoSpeech, false,
         QString(), QStringLiteral(""), LXHistoryStatusNoSpeech, QString(), QStringLiteral("no_text"), 1},
    };
    LXPipelineCoordinator coordinator;
    // One session serves every row because the builder only reads it; the coordinator's own state
    // plays no part here.
    const LXPipelineSession session = coordinator.beginRecordingInRawMode(false);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto context = makeContext(row.finalText);
        context->polishFallbackUsed = row.fallbackUsed;
        context->polishFallbackErrorMessage = row.fallbackMessage;
        // Built on every row but passed only when the row names an error.
        const platform::Error error(QStringLiteral("Brindlecove"), 1, row.error);
        const auto record = LXPipelineBuildHistoryRecord(
            session, context.get(), QString(),
            {row.completed, row.error.isNull() ? nullptr : &error, row.statusOverride});
        ASSERT_EQ(record.has_value(), !row.status.isNull());
        if (!record)
            continue;
        EXPECT_EQ(record->status(), row.status);
        EXPECT_EQ(record->errorMessage(), row.message);
        EXPECT_EQ(record->errorMessage().isNull(), row.message.isNull());
        const QVariantMap d = record->developerDiagnostics();
        EXPECT_EQ(d.value(QStringLiteral("outcomeStage")), row.outcomeStage);
        EXPECT_EQ(d.value(QStringLiteral("emptyResult")), row.emptyResult);
        // failureCategory is present exactly when a non-empty status override was given.
        EXPECT_EQ(d.contains(QStringLiteral("failureCategory")), !row.statusOverride.isEmpty());
    }
}
