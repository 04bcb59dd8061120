/*
 * Tests three helpers on a fake workspace holding an editor, the shell and this process.
 * LXIsUserApplicationCandidate decides which applications count as targets. LXDictationSceneLabel
 * picks the scene label from the front or last application and the polish level.
 * LXMakeDictationHistoryContext builds history labels from stored defaults, membership and whether
 * polishing is skipped.
 */
#include "pipeline/LXPipelineHistoryContext.h"
#include "platform/Defaults.h"
#include "session/LXDictationContext.h"
#include "settings/LXSettingsKeys.h"
#include "support/InsertionDoubles.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class DictationContextTest : public testing::Test {
protected:
    // The entry for this process is registered under its real pid, because the candidate check
    // compares against getpid().
    void SetUp() override {
        workspace.addApplication(10, "Editor");
        workspace.addApplication(20, "com.apple.dock");
        workspace.addApplication(qint32(getpid()), "brindlecove");
    }
    std::optional<platform::RunningApplication> app(qint32 pid) { return workspace.runningApplication(pid); }
    bool candidate(qint32 pid) { return LXIsUserApplicationCandidate(app(pid), qint32(getpid()), workspace); }

    doubles::FakeWorkspace workspace;
};

// Once pid 10 is marked terminated, even a fully filled application value for it is rejected. The
// check consults the workspace and not only the value passed in.
TEST_F(DictationContextTest, CandidatesExcludeThisProgramTheShellAndEndedProcesses) {
    EXPECT_TRUE(candidate(10));
    EXPECT_FALSE(candidate(20));
    EXPECT_FALSE(candidate(qint32(getpid())));
    EXPECT_FALSE(LXIsUserApplicationCandidate(std::nullopt, qint32(getpid()), workspace));
    workspace.terminated.insert(10);
    EXPECT_FALSE(LXIsUserApplicationCandidate(platform::RunningApplication{10, "Editor", "Editor", "", 160},
                                              qint32(getpid()), workspace));
}

TEST_F(DictationContextTest, SceneLabel) {
    const auto editor = app(10);
    const auto self = app(qint32(getpid()));
    struct Case {
        const char *name;
        int level;
        std::optional<platform::RunningApplication> front;
        bool frontCandidate;
        std::optional<platform::RunningApplication> last;
        QString label;
    };
    // With this program in front, and so not a candidate, the label comes from the last
    // application, or the generic label if none is remembered. Level 11 gives the generic label
    // even with a candidate in front.
    const Case cases[] = {
        {"front application", 1, editor, true, std::nullopt, "Editor App"},
        {"this program in front: the last application", 1, self, false, editor, "Editor App"},
        {"this program in front, none remembered", 1, self, false, std::nullopt, "通用"},
        {"custom style: always generic", 11, editor, true, editor, "通用"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXDictationSceneLabel(c.level, c.front, c.frontCandidate, c.last, workspace), c.label)
            << c.name;
}

TEST_F(DictationContextTest, HistoryLabels) {
    auto &defaults = platform::Defaults::standard();
    defaults.set(LXTranscribeProviderDefaultsKey, "openai");
    defaults.set(LXTranscribeModelDefaultsKey, "whisper-1");
    defaults.set(LXChatProviderDefaultsKey, "deepseek");
    defaults.set(LXPolishModelDefaultsKey, "deepseek-chat");
    defaults.set(LXPolishLevelDefaultsKey, 2);

    // The first flag switches to the membership labels and the second marks polishing as skipped;
    // the third argument becomes targetApp unchanged.
    auto plain = LXMakeDictationHistoryContext(false, false, "通用");
    EXPECT_EQ(plain->transcribeProvider, "openai");
    EXPECT_EQ(plain->transcribeModel, "whisper-1");
    EXPECT_EQ(plain->polishProvider, "deepseek");
    EXPECT_EQ(plain->polishModel, "deepseek-chat");
    EXPECT_EQ(plain->polishLevel, "风格2 · 整理");
    EXPECT_EQ(plain->targetApp, "通用");

    auto raw = LXMakeDictationHistoryContext(false, true, "Editor App");
    EXPECT_EQ(raw->polishProvider, "已跳过");
    EXPECT_EQ(raw->polishModel, "已跳过");

    auto member = LXMakeDictationHistoryContext(true, false, "x");
    EXPECT_EQ(member->transcribeProvider, "Brindlecove 会员");
    EXPECT_EQ(member->transcribeModel, "会员转写");
    EXPECT_EQ(member->polishProvider, "Brindlecove 会员");
    EXPECT_EQ(member->polishModel, "会员润色");

    // An upper-case provider id is stored lower-cased with a fixed model label. Level 11 gives a
    // custom-style label, of which only the prefix is checked.
    defaults.set(LXTranscribeProviderDefaultsKey, "APPLE-SPEECH");
    defaults.set(LXPolishLevelDefaultsKey, 11);
    auto onDevice = LXMakeDictationHistoryContext(false, false, "x");
    EXPECT_EQ(onDevice->transcribeProvider, "apple-speech");
    EXPECT_EQ(onDevice->transcribeModel, "macOS Speech");
    EXPECT_TRUE(onDevice->polishLevel.startsWith("自定义风格 · ")) << onDevice->polishLevel.toStdString();

    defaults.set(LXPolishLevelDefaultsKey, 5);
    // Level 5 is expected to produce the same label as style 1.
    EXPECT_EQ(LXMakeDictationHistoryContext(false, false, "x")->polishLevel, "风格1 · 自然");
}

} // namespace
