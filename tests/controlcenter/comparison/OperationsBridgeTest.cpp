/*
 * Tests LXCCComparisonOperationsForActionTarget, which turns an action target into the three
 * comparison operations. A target with no comparison actions, or none at all, yields empty
 * operations. ComparingTarget answers each call at once and logs it, so the test can check both
 * the answers passed back and which target actions were called, in order.
 */
#include "controlcenter/comparison/LXCCComparisonOperationsBridge.h"

#include <gtest/gtest.h>

namespace {

// An action target that answers each comparison at once and remembers what it was asked.
struct ComparingTarget : LXControlCenterActionTarget, LXControlCenterComparisonActions {
    // Answers at once with a transcript and no error.
    void transcribePolishComparisonAudioURL(const QString &audioPath,
                                            LXPolishComparisonTranscriptCompletion completion) override {
        calls << "transcribe " + audioPath;
        completion("原始转写", std::nullopt);
    }
    void runPolishComparisonWithTranscript(const QString &transcript, const QString &provider,
                                           const QString &model, const QString &styleIdentifier,
                                           double temperature,
                                           LXPolishComparisonCompletion completion) override {
        // The temperature is appended by a separate arg, so 0.5 prints as "0.5".
        calls << QString("polish %1 %2 %3 %4 %5")
                     .arg(transcript, provider, model, styleIdentifier)
                     .arg(temperature);
        // Answers with no text, 1.25 seconds and a 401 error, to show that elapsed time and error
        // both pass through.
        completion("", 1.25, platform::Error("Brindlecove.PolishComparison", 401, "缺少 Key"));
    }
    void runRecognitionComparisonWithProvider(const QString &provider, const QString &audioPath,
                                              LXRecognitionComparisonProgress progress,
                                              LXRecognitionComparisonCompletion completion) override {
        calls << "recognize " + provider + " " + audioPath;
        // One progress step, then two results: the first with a transcript, the second with an
        // error.
        progress("none", "无提示", 1, 4);
        completion({{"none", "无提示", 0.5, "你好", "", "微信"}, {"scene", "仅场景", 0, "", "超时", "微信"}},
                   std::nullopt);
    }
    QStringList calls;
};

// An action target without the comparison actions.
struct OtherTarget : LXControlCenterActionTarget {};

TEST(ComparisonOperationsBridge, ATargetWithoutComparisonsLeavesEveryOperationEmpty) {
    OtherTarget other;
    // Both a null target and one lacking the comparison actions leave every operation unset.
    for (LXControlCenterActionTarget *target : {static_cast<LXControlCenterActionTarget *>(nullptr),
                                                static_cast<LXControlCenterActionTarget *>(&other)}) {
        const LXCCComparisonOperations operations = LXCCComparisonOperationsForActionTarget(target);
        EXPECT_FALSE(operations.transcribePolishComparisonAudio);
        EXPECT_FALSE(operations.runPolishComparison);
        EXPECT_FALSE(operations.runRecognitionComparison);
    }
}

// Each operation reaches the target's matching action with its arguments, and the target's answer
// reaches the caller's completion unchanged.
TEST(ComparisonOperationsBridge, EachOperationIsTheTargetsActionWithItsAnswer) {
    ComparingTarget target;
    const LXCCComparisonOperations operations = LXCCComparisonOperationsForActionTarget(&target);

    QString transcript;
    operations.transcribePolishComparisonAudio("test.wav",
                                               [&](const QString &text, const auto &) { transcript = text; });
    EXPECT_EQ(transcript, "原始转写");

    std::optional<platform::Error> polishError;
    double seconds = 0;
    operations.runPolishComparison("你好", "openai", "gpt-4o", "preset:2", 0.5,
                                   [&](const QString &, double elapsed, const auto &error) {
                                       seconds = elapsed;
                                       polishError = error;
                                   });
    EXPECT_EQ(seconds, 1.25);
    ASSERT_TRUE(polishError);
    EXPECT_EQ(polishError->code, 401);

    QStringList progress;
    QList<LXRecognitionComparisonResult> records;
    operations.runRecognitionComparison(
        "aliyun-qwen", "test.wav",
        [&](const QString &identifier, const QString &, int index, int total) {
            progress << QString("%1 %2/%3").arg(identifier).arg(index).arg(total);
        },
        [&](const QList<LXRecognitionComparisonResult> &results, const auto &) { records = results; });
    EXPECT_EQ(progress, QStringList{"none 1/4"});
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].transcript, "你好");
    EXPECT_EQ(records[1].error, "超时");

    // Each action was called once, in the order the operations were run.
    EXPECT_EQ(target.calls, (QStringList{"transcribe test.wav", "polish 你好 openai gpt-4o preset:2 0.5",
                                         "recognize aliyun-qwen test.wav"}));
}

} // namespace
