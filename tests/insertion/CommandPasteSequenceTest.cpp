/*
 * Drives the command-paste sequence through three injected callbacks (a frontmost check, a key
 * poster and a sleeper) and checks both the returned outcome and the exact posts made. Each
 * parameterized case scripts the frontmost answers and the post results in order. Each case
 * therefore pins where the sequence checks the target, how it releases keys after a failure, and
 * how often it repeats the final key-up. Two more tests cover argument rejection and the outcome
 * names.
 */
#include "insertion/LXCommandPasteSequence.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using Outcome = LXCommandPasteSequenceOutcome;

struct Post {
    quint16 key;
    bool down;
    quint64 flags;
    // The defaulted equality lets EXPECT_EQ compare whole vectors of posts.
    bool operator==(const Post &) const = default;
};

const Post kCommandDown{55, true, 0x100000}, kCommandUp{55, false, 0}, kVDown{9, true, 0x100000},
    kVUp{9, false, 0x100000};

struct Case {
    const char *name;
    std::deque<bool> frontmost;    // successive answers; the last one sticks
    std::vector<bool> postResults; // successive answers; then true
    Outcome expected;
    std::vector<Post> posted;
};

class CommandPasteSequenceTest : public testing::TestWithParam<Case> {};

TEST_P(CommandPasteSequenceTest, PostsAndReports) {
    // Copied from GetParam so the frontmost callback can pop answers off this copy's queue.
    Case c = GetParam();
    std::vector<Post> posted;
    double slept = 0;
    size_t postIndex = 0;
    const auto outcome = LXExecuteCommandPasteSequenceWithOutcome(
        42,
        [&](qint32 pid) {
            EXPECT_EQ(pid, 42);
            const bool answer = c.frontmost.front();
            if (c.frontmost.size() > 1)
                c.frontmost.pop_front();
            return answer;
        },
        [&](quint16 key, bool down, quint64 flags) {
            posted.push_back({key, down, flags});
            // The bool() cast turns the vector<bool> element proxy into a plain bool, so both
            // branches of the conditional share a type. Once the scripted results run out, every
            // post succeeds.
            return postIndex < c.postResults.size() ? bool(c.postResults[postIndex++]) : true;
        },
        [&](double seconds) { slept += seconds; });
    EXPECT_EQ(outcome, c.expected);
    EXPECT_EQ(posted, c.posted);
    // The summed sleep time is checked only on full delivery; other outcomes leave it unchecked.
    if (c.expected == Outcome::Delivered) {
        EXPECT_NEAR(slept, 0.095, 1e-9);
    }
}

// The frontmost answers show three checks: before Command-down, before V and after the paste. For
// example, {true, true, false} delivers all four posts but reports a changed target. In
// commandDownFails the first post fails, so Command-up is posted, fails, and is posted once more.
// commandUpRetrySucceeds shows that a failed final Command-up is repeated once, and success on
// that repeat still counts as delivered.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CommandPasteSequenceTest,
    testing::Values(
        Case{"delivered", {true}, {}, Outcome::Delivered, {kCommandDown, kVDown, kVUp, kCommandUp}},
        Case{"frontChangedAfter",
             {true, true, false},
             {},
             Outcome::DeliveredTargetChangedAfterPaste,
             {kCommandDown, kVDown, kVUp, kCommandUp}},
        Case{"notFrontAtStart", {false}, {}, Outcome::TargetChangedBeforeCommand, {}},
        Case{"frontChangedBeforeV",
             {true, false},
             {},
             Outcome::TargetChangedBeforePaste,
             {kCommandDown, kCommandUp}},
        Case{"commandDownFails",
             {true},
             {false, false, false},
             Outcome::EventPostingFailed,
             {kCommandDown, kCommandUp, kCommandUp}},
        Case{"vDownFailsStillReleases",
             {true},
             {true, false},
             Outcome::EventPostingFailed,
             {kCommandDown, kVDown, kVUp, kCommandUp}},
        Case{"commandUpRetrySucceeds",
             {true},
             {true, true, true, false, true},
             Outcome::Delivered,
             {kCommandDown, kVDown, kVUp, kCommandUp, kCommandUp}},
        Case{"commandUpFailsTwice",
             {true},
             {true, true, true, false, false},
             Outcome::EventPostingFailed,
             {kCommandDown, kVDown, kVUp, kCommandUp, kCommandUp}}),
    [](const auto &info) { return std::string(info.param.name); });

// Zero and negative pids and a null poster are refused before any callback runs, so calls stays 0
// across all three; the bool form reports false for the same input.
TEST(CommandPasteSequence, InvalidArgumentsPostNothing) {
    int calls = 0;
    const LXFrontmostCheck front = [&](qint32) { return ++calls, true; };
    const LXKeyPoster poster = [&](quint16, bool, quint64) { return ++calls, true; };
    const LXSleeper sleeper = [&](double) { ++calls; };
    EXPECT_EQ(LXExecuteCommandPasteSequenceWithOutcome(0, front, poster, sleeper), Outcome::InvalidArguments);
    EXPECT_EQ(LXExecuteCommandPasteSequenceWithOutcome(-5, front, poster, sleeper),
              Outcome::InvalidArguments);
    EXPECT_EQ(LXExecuteCommandPasteSequenceWithOutcome(7, front, nullptr, sleeper),
              Outcome::InvalidArguments);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(LXExecuteCommandPasteSequence(0, front, poster, sleeper));
}

TEST(CommandPasteSequence, OutcomeIdentifiers) {
    EXPECT_EQ(LXCommandPasteSequenceOutcomeIdentifier(Outcome::Delivered), "delivered");
    EXPECT_EQ(LXCommandPasteSequenceOutcomeIdentifier(Outcome::DeliveredTargetChangedAfterPaste),
              "delivered-target-changed-after-paste");
    // 9 names no outcome; the test expects such a value to map to the invalid-arguments name.
    EXPECT_EQ(LXCommandPasteSequenceOutcomeIdentifier(static_cast<Outcome>(9)), "invalid-arguments");
}

} // namespace
