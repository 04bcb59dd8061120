#include "ondevice/speech/LXAppleSpeechTimeline.h"
#include "ondevice/speech/LXAppleSpeechTranscript.h"

#include <gtest/gtest.h>

namespace {

struct MergeCase {
    const char *previous;
    const char *next;
    const char *merged;
    qsizetype dropped;
};

class MergeTable : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeTable, JoinsWithoutRepeatingOrLosingWords) {
    const MergeCase &c = GetParam();
    qsizetype dropped = -1;
    EXPECT_EQ(
        LXMergeAppleSpeechTranscript(QString::fromUtf8(c.previous), QString::fromUtf8(c.next), &dropped),
        QString::fromUtf8(c.merged));
    EXPECT_EQ(dropped, c.dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Merge, MergeTable,
    testing::Values(
        MergeCase{"we can", "we can meet", "we can meet", 0},
        MergeCase{"please call me back tomorrow", "please call me back later", "please call me back later",
                  0},
        MergeCase{"we can meet at", "meet at noon", "we can meet at noon", 0},
        MergeCase{"hello there", "how are you", "hello there how are you", 0},
        MergeCase{"你好。", "今天见", "你好。今天见", 0},
        // The later reading of a word that straddles the join wins over the earlier one.
        MergeCase{"the quick brown fox jumps over the lazy dog", "jumps over the lazy dogs and runs away",
                  "the quick brown fox jumps over the lazy dogs and runs away", 16},
        // Words after the repeated stretch are never dropped with it.
        MergeCase{"we will start the meeting at nine", "start the meeting at nine thirty",
                  "we will start the meeting at nine thirty", 21},
        // Chinese pieces meet without a space; Latin ones keep it.
        MergeCase{"今天我们开会", "讨论项目进度", "今天我们开会讨论项目进度", 0},
        MergeCase{"", "abc", "abc", 0}, MergeCase{"abc", "", "abc", 0}, MergeCase{"  abc ", "abc", "abc", 0},
        // An empty compact text is contained in nothing: a join after the comma.
        MergeCase{"，", "ok", "，ok", 0},
        // Exact overlaps shorter than four code units stay; longer ones go without a space.
        MergeCase{"it is", "is ok", "it is is ok", 0},
        MergeCase{"see you soon", "soon again", "see you soon again", 0},
        // Compact containment: punctuation differences do not make a second copy.
        MergeCase{"hello, world", "hello world!", "hello world!", 0},
        MergeCase{"the first part of it, and more", "the first part of it", "the first part of it, and more",
                  0},
        // A word read differently where the pieces meet: the later reading stands
        // in its place, nothing around it goes.
        MergeCase{"tomorrow we need to buy some fresh apples", "we need to buy some fresh apple and pears",
                  "tomorrow we need to buy some fresh apple and pears", 20},
        // A word more in the later reading does not hide the repeat.
        MergeCase{"send the file to the team lead today", "to the team leader today please",
                  "send the file to the team leader today please", 14},
        MergeCase{"please send me the report", "send me the final report tonight",
                  "please send me the final report tonight", 9},
        // A word only the earlier reading holds keeps its place.
        MergeCase{"we should meet at the big office tomorrow", "meet at the office tomorrow morning",
                  "we should meet at the big office tomorrow morning", 23},
        // The first word of the repeat read differently.
        MergeCase{"then I saw the cat sit on the mat", "a cat sit on the mat and sleep",
                  "then I saw a cat sit on the mat and sleep", 14},
        // A revision of all of the earlier text replaces it: nothing met at a join.
        MergeCase{"the cat sat on the mat", "a cat sat on the mat today", "a cat sat on the mat today", 0},
        // Characters of Chinese are words of their own.
        MergeCase{"今天下午我们一起去公园散步", "我们一起去公园跑步然后回家",
                  "今天下午我们一起去公园跑步然后回家", 8},
        // Two words apart is another thing said, and both stay.
        MergeCase{"we are going to the beach today", "going to a park today and tomorrow",
                  "we are going to the beach today going to a park today and tomorrow", 0},
        // Two shared words are too little to call a repeat.
        MergeCase{"I will call you", "call you back later", "I will call you back later", 0},
        // A common compact prefix of twelve keeps the longer reading.
        MergeCase{"one two three four and then some more words",
                  "onetwothreefour completely different ending here",
                  "onetwothreefour completely different ending here", 0}));

TEST(TranscriptHelpers, CompactFormBoundariesAndExactOverlap) {
    EXPECT_EQ(LXCompactTranscript(QStringLiteral("a, “b”（c）【d】")), "abcd");
    EXPECT_TRUE(LXTranscriptEndsWithBoundary(""));
    EXPECT_TRUE(LXTranscriptStartsWithBoundary(""));
    EXPECT_TRUE(LXTranscriptEndsWithBoundary(QStringLiteral("好。")));
    EXPECT_FALSE(LXTranscriptEndsWithBoundary("word"));
    EXPECT_EQ(LXOverlapLength("we can meet at", "meet at noon"), 7);
    EXPECT_EQ(LXCommonPrefixLength("abcd", "abxy"), 2);
}

platform::SpeechRecognitionResult timed(const QString &text, std::vector<platform::SpeechSegment> segments,
                                        bool isFinal = false) {
    return {text, std::move(segments), isFinal};
}

TEST(AppleSpeechTimeline, CarriesTheTranscriptAcrossARecognizerRestart) {
    LXAppleSpeechTimeline timeline;
    timeline.update(timed("hello there", {{"hello", 0.0, 0.5}, {"there", 0.5, 0.5}}), 1);
    EXPECT_EQ(timeline.currentHypothesis, "hello there");
    EXPECT_DOUBLE_EQ(timeline.currentRangeEnd, 1.0);

    timeline.update(timed("hello there how are you", {{"hello", 0.1, 0.4}, {"you", 1.8, 0.4}}), 2);
    EXPECT_EQ(timeline.currentHypothesis, "hello there how are you");
    EXPECT_DOUBLE_EQ(timeline.currentRangeEnd, 2.2);

    timeline.update(timed("see you soon", {{"see", 0.1, 0.3}, {"soon", 0.6, 0.3}}, true), 3);
    EXPECT_EQ(timeline.timelineResetCount, 1);
    EXPECT_EQ(timeline.committedTranscript, "hello there how are you");
    EXPECT_NEAR(timeline.timestampOffset, 2.18, 1e-9);
    EXPECT_NEAR(timeline.currentRangeStart, 2.28, 1e-9);
    EXPECT_NEAR(timeline.currentRangeEnd, 3.08, 1e-9);
    EXPECT_EQ(timeline.streamingTranscript, "hello there how are you see you soon");
    EXPECT_EQ(timeline.finalTranscript, timeline.streamingTranscript);
}

TEST(AppleSpeechTimeline, RevisionsContinuationsAndNewStretches) {
    LXAppleSpeechTimeline timeline;
    timeline.update(timed("one two three four five six", {{"one", 0.0, 2.0}}), 1);
    // Starts at the range start but is far shorter: merged in, not a replacement.
    timeline.update(timed("six", {{"six", 0.1, 1.0}}), 2);
    EXPECT_EQ(timeline.currentHypothesis, "one two three four five six");
    // Starts within 0.35 s of the range end: continues the hypothesis.
    timeline.update(timed("seven", {{"seven", 2.3, 0.4}}), 3);
    EXPECT_EQ(timeline.currentHypothesis, "one two three four five six seven");
    EXPECT_DOUBLE_EQ(timeline.currentRangeEnd, 2.7);
    // More than 0.35 s after the range end: the hypothesis is committed.
    timeline.update(timed("eight", {{"eight", 3.1, 0.4}}), 4);
    EXPECT_EQ(timeline.committedTranscript, "one two three four five six seven");
    EXPECT_EQ(timeline.currentHypothesis, "eight");
    EXPECT_EQ(timeline.timelineResetCount, 0);
    // Ends earlier than the last result but within 1 s of it: not a restart.
    timeline.update(timed("eight nine", {{"eight", 2.9, 0.6}}), 5);
    EXPECT_EQ(timeline.timelineResetCount, 0);
    EXPECT_EQ(timeline.streamingTranscript, "one two three four five six seven eight nine");
}

TEST(AppleSpeechTimeline, EmptyAndUntimedResults) {
    LXAppleSpeechTimeline timeline;
    timeline.update(timed("  ", {}), 1);
    EXPECT_FALSE(timeline.lastUpdateTime.has_value());
    // Segments without text: only the update time moves.
    timeline.update(timed("uh", {{" ", 0.0, 0.5}}), 2);
    EXPECT_EQ(timeline.lastUpdateTime, 2);
    EXPECT_TRUE(timeline.streamingTranscript.isEmpty());
    EXPECT_FALSE(timeline.hasTimestampHistory);
    // Untimed results merge into the hypothesis.
    timeline.update(timed("we can", {}), 3);
    timeline.update(timed("we can meet", {}), 4);
    EXPECT_EQ(timeline.streamingTranscript, "we can meet");
    EXPECT_TRUE(timeline.finalTranscript.isEmpty());
}

} // namespace
