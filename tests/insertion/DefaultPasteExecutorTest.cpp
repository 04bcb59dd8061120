/*
 * Runs the default paste executor against the FakeWorkspace, FakeAccessibility,
 * RecordingKeySynthesizer and MemoryPasteboard doubles, then reads back everything it reported.
 * That covers the result and verdict passed to its completion, the key events and chord it
 * synthesized, its log lines, and the JSON lines appended to the diagnostics file. The fixture
 * registers pid 10 in front and pid 11 with a second class name, and puts "hi" on the pasteboard.
 * Each paste runs the event loop until the completion fires and then drains the diagnostics queue,
 * so the file is complete before it is read.
 */
#include "support/EventLoop.h"
#include "support/InsertionDoubles.h"

#include "insertion/LXDefaultPasteExecutor.h"
#include "insertion/LXPasteDiagnostics.h"

#include "platform/Log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using R = LXPasteDeliveryResult;
using Event = doubles::RecordingKeySynthesizer::Event;
using platform::PasteChordKey;

class DefaultPasteExecutorTest : public testing::Test {
protected:
    void SetUp() override {
        workspace.addApplication(10, "Editor");
        workspace.addApplication(11, "XTerm", "xterm");
        workspace.frontmost = 10;
        board.writeItems({{{"text/plain"}, {"hi"}}});
        // Appends are guarded by logMutex, which the tests also take before reading logLines.
        platform::setLogObserver([this](const QString &line) {
            std::lock_guard lock(logMutex);
            logLines << line;
        });
    }
    // Clears the observer so no later log line reaches this fixture after it is destroyed.
    void TearDown() override { platform::setLogObserver({}); }

    LXPasteExecutor executor() {
        LXPasteExecutorSystem system;
        system.workspace = &workspace;
        system.accessibility = &accessibility;
        system.keySynthesizer = &keys;
        system.pasteboard = &board;
        // A no-op sleeper makes pauses cost no time; secondLookDelaySeconds sets the wait before
        // the second look at the focus.
        system.sleeper = [](double) {};
        system.secondLookDelaySeconds = 0.05;
        return LXMakeDefaultPasteExecutor(system);
    }

    std::pair<R, QString> paste(qint32 pid) {
        std::optional<std::pair<R, QString>> outcome;
        // The completion may fire later, so the loop runs until it has; draining the diagnostics
        // queue afterwards lets records() see this paste's line. If no answer ever comes, Rejected
        // with "no answer" is returned so the comparison fails visibly.
        executor()(pid, [&](R result, const QString &verdict) { outcome = {result, verdict}; });
        runUntil([&] { return outcome.has_value(); });
        LXPasteDiagnosticsQueue().waitUntilIdle();
        return outcome.value_or(std::make_pair(R::Rejected, QString("no answer")));
    }

    std::vector<QJsonObject> records() {
        std::vector<QJsonObject> result;
        QFile file(LXPasteDiagnosticsURL());
        if (file.open(QIODevice::ReadOnly)) {
            // The file holds one JSON object per line; the empty piece after the trailing newline
            // is skipped.
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (!line.isEmpty())
                    result.push_back(QJsonDocument::fromJson(line).object());
            }
        }
        return result;
    }

    doubles::FakeWorkspace workspace;
    doubles::FakeAccessibility accessibility;
    doubles::RecordingKeySynthesizer keys;
    doubles::MemoryPasteboard board;
    std::mutex logMutex;
    QStringList logLines;
};

TEST_F(DefaultPasteExecutorTest, RefusesWithoutTrustOrTargetBeforeReturning) {
    struct Case {
        bool trusted;
        qint32 pid;
        QString logLine;
    };
    for (const Case &c :
         {Case{false, 10,
               "Brindlecove paste executor rejected target (pid=10, trusted=NO, target=available)"},
          Case{true, 0, "Brindlecove paste executor rejected target (pid=0, trusted=YES, target=missing)"}}) {
        accessibility.trusted = c.trusted;
        std::optional<std::pair<R, QString>> outcome;
        executor()(c.pid, [&](R result, const QString &verdict) { outcome = {result, verdict}; });
        // No event loop runs here, so a refusal must reach the completion before the executor call
        // returns.
        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, std::make_pair(R::Rejected, QString("executor-rejected-target")));
        std::lock_guard lock(logMutex);
        EXPECT_TRUE(logLines.contains(c.logLine));
    }
    LXPasteDiagnosticsQueue().waitUntilIdle();
    const auto written = records();
    // One preflight record per refusal, in order: the untrusted one first, the missing-target one
    // second.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0]["phase"].toString(), "paste-executor-preflight");
    EXPECT_EQ(written[0]["accessibilityTrusted"].toInt(), 0);
    EXPECT_EQ(written[1]["targetAvailable"].toInt(), 0);
    // Neither refusal posted any key event.
    EXPECT_TRUE(keys.events.empty());
}

TEST_F(DefaultPasteExecutorTest, VerifiedPasteConcludesAtOnce) {
    // The application source answers the before and after looks in turn: an empty field with caret
    // 0, then "hi" with caret 2, so the value changed by exactly the paste.
    accessibility.application = {{doubles::textField(10, "", 0)}, {doubles::textField(10, "hi", 2)}};
    EXPECT_EQ(paste(10), std::make_pair(R::Verified, QString("confirmed-by-value-content-change")));
    EXPECT_EQ(keys.events, (std::vector<Event>{{PasteChordKey::Modifiers, true},
                                               {PasteChordKey::V, true},
                                               {PasteChordKey::V, false},
                                               {PasteChordKey::Modifiers, false}}));
    EXPECT_EQ(keys.chords, std::vector<platform::PasteChord>{platform::PasteChord::ControlV});
    const auto written = records();
    ASSERT_EQ(written.size(), 1u);
    const QJsonObject &record = written[0];
    EXPECT_EQ(record["observationPass"].toString(), "immediate");
    EXPECT_EQ(record["deliveryResult"].toString(), "verified");
    EXPECT_EQ(record["commandSequenceOutcome"].toString(), "delivered");
    EXPECT_EQ(record["insertedTextLength"].toInt(), 2);
    EXPECT_EQ(record["targetBundleID"].toString(), "Editor");
    // The record keeps the inserted length 2 but holds neither the private value key nor the
    // pasted text.
    EXPECT_FALSE(record["focusAfter"].toObject().contains(LXPrivatePasteValueKey));
    EXPECT_FALSE(QJsonDocument(record).toJson().contains("\"hi\""));
}

TEST_F(DefaultPasteExecutorTest, UnverifiedFirstLookIsRepeatedAndTheSecondIsFinal) {
    // Both focus sources report NoValue, so neither look confirms; the immediate verdict is kept
    // in the record, and the delayed look is the one reported.
    accessibility.application = {{std::nullopt, platform::AccessibilityError::NoValue}};
    accessibility.systemWide = {{std::nullopt, platform::AccessibilityError::NoValue}};
    EXPECT_EQ(paste(10),
              std::make_pair(R::DeliveredUnverified, QString("delivered-unverified-by-event-sequence")));
    const auto written = records();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0]["observationPass"].toString(), "delayed");
    EXPECT_EQ(written[0]["immediateVerdict"].toString(), "delivered-unverified-by-event-sequence");
    EXPECT_TRUE(written[0].contains("focusImmediatelyAfter"));
}

TEST_F(DefaultPasteExecutorTest, TerminalsGetTheShiftedChord) {
    // pid 11 was registered with the class name "xterm", which selects the shifted chord.
    workspace.frontmost = 11;
    paste(11);
    EXPECT_EQ(keys.chords, std::vector<platform::PasteChord>{platform::PasteChord::ControlShiftV});
}

TEST_F(DefaultPasteExecutorTest, FailuresOfTheSequenceAndTheTarget) {
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString verdict;
    };
    // The first case clears the frontmost pid after the first post, so the target is gone before
    // V. The second marks pid 10 terminated once V is released, so the sequence completes but the
    // target is dead. The two log lines checked below correspond to these cases in order.
    const std::vector<Case> cases = {
        {"targetLeftTheFrontBeforeV",
         [this] { keys.afterPost = [this](const Event &) { workspace.frontmost = 0; }; },
         "target-changed-before-paste"},
        {"targetQuit",
         [this] {
             keys.afterPost = [this](const Event &e) {
                 if (e.key == PasteChordKey::V && !e.down)
                     workspace.terminated.insert(10);
             };
         },
         "target-terminated-after-event"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, and afterPost is cleared after each one, so no hook leaks into the
        // next case.
        workspace.frontmost = 10;
        workspace.terminated.clear();
        c.arrange();
        EXPECT_EQ(paste(10), std::make_pair(R::Rejected, c.verdict));
        keys.afterPost = nullptr;
    }
    std::lock_guard lock(logMutex);
    EXPECT_TRUE(
        logLines.contains("Brindlecove paste event sequence failed (pid=10, sequence=NO, alive=YES)"));
    EXPECT_TRUE(
        logLines.contains("Brindlecove paste event sequence failed (pid=10, sequence=YES, alive=NO)"));
}

TEST_F(DefaultPasteExecutorTest, NoEventSourceWritesNoRecord) {
    // Without an event source the executor rejects before any diagnostic record is written.
    keys.available = false;
    EXPECT_EQ(paste(10), std::make_pair(R::Rejected, QString("event-source-creation-failed")));
    EXPECT_TRUE(records().empty());
}

// A terminal name in either argument is enough; "Gedit" in both gives the plain chord.
TEST(PasteChord, TerminalsAreRecognisedByEitherClassName) {
    EXPECT_EQ(platform::pasteChordForWindowClass("Gnome-terminal", ""), platform::PasteChord::ControlShiftV);
    EXPECT_EQ(platform::pasteChordForWindowClass("Alacritty", "Alacritty"),
              platform::PasteChord::ControlShiftV);
    EXPECT_EQ(platform::pasteChordForWindowClass("", "kitty"), platform::PasteChord::ControlShiftV);
    EXPECT_EQ(platform::pasteChordForWindowClass("Gedit", "gedit"), platform::PasteChord::ControlV);
}

} // namespace
