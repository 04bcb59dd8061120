/*
 * Tests the recognition comparison tool. Each test records one shared audio file and sends it to a
 * provider, which runs four hint modes in sequence and reports progress and results through
 * callbacks captured in `recognitions`. `build` recreates the tool and a standalone page holding
 * the audio card and two provider sections, each with its own defaults keys for scene and
 * dictionary hints. Each provider's result labels are read in order: a status line first, then a
 * text and a time label for each mode. Only one run may be active across all providers, and a new
 * recording deletes the old file and clears every provider's results.
 */
#include "ComparisonFixture.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCSoundOptionView.h"
#include "platform/Defaults.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Builds a result in field order: identifier, title, seconds, transcript, error, scene. By default
// there is no error and a scene is set.
LXRecognitionComparisonResult result(const char *identifier, const char *title, double seconds,
                                     const char *transcript, const char *error = "",
                                     const char *scene = "微信") {
    return {u(identifier), u(title), seconds, u(transcript), u(error), u(scene)};
}

class RecognitionComparisonTool : public ComparisonFixture {
protected:
    // SetUp builds with the default operations. Cases that need an executor removed call `build`
    // again.
    void SetUp() override { build(); }

    // `makeTools` replaces the tool, and a fresh 756 by 1100 page is populated from it. The
    // sections are placed at vertical offsets 132 and 612.
    void build(std::optional<LXCCComparisonOperations> operations = std::nullopt) {
        makeTools(operations);
        recognitionPage = std::make_unique<LXCCFlippedView>();
        recognitionPage->resize(756, 1100);
        recognition().populateAudioCard(LXCCMakeCard(recognitionPage.get(), {30, 24, 696, 84}));
        recognition().addProviderSection(recognitionPage.get(), u("通义千问"), u("aliyun-qwen"),
                                         u("aliyunSceneHintsEnabled"), u("aliyunDictionaryHintsEnabled"),
                                         132);
        recognition().addProviderSection(recognitionPage.get(), u("本地转写渠道 B"), u("lx-local-b"),
                                         u("localBSceneHintsEnabled"), u("localBDictionaryHintsEnabled"),
                                         612);
        recognitionPage->show();
    }

    // The page is destroyed first, while the tool it was built from still exists.
    void TearDown() override {
        recognitionPage.reset();
        ComparisonFixture::TearDown();
    }

    LXCCRecognitionComparisonTool &recognition() { return tools->recognition(); }

    // Returns the provider's label texts in the order `resultLabels` gives them. Index 0 is the
    // status; for mode k, the text is at 2k+1 and the time at 2k+2.
    QStringList texts(const QString &provider) {
        QStringList list;
        for (const auto &label : recognition().resultLabels(provider))
            list.append(label->text());
        return list;
    }

    // Starts and stops a recording of the given length. It checks that the button offers to stop
    // in between.
    void record(double seconds) {
        setMicrophoneSeconds(seconds);
        recognition().audioAction();
        EXPECT_EQ(recognition().audioButton()->title(), u("停止录音"));
        recognition().audioAction();
    }

    std::unique_ptr<LXCCFlippedView> recognitionPage;
};

TEST_F(RecognitionComparisonTool, NothingCanBeSentWithoutTestAudio) {
    EXPECT_EQ(recognition().audioButton()->title(), u("录制测试音频"));
    EXPECT_EQ(recognition().audioMessageLabel()->text(), u("只需录制一次；停止后可反复发送给下方任一模型"));
    for (const char *provider : {"aliyun-qwen", "lx-local-b"}) {
        EXPECT_EQ(recognition().primaryButton(u(provider))->title(), u("等待录音"));
        EXPECT_FALSE(recognition().primaryButton(u(provider))->isEnabled());
        EXPECT_EQ(texts(u(provider)).value(0), u("请先在上方录制一份共享测试音频"));
        EXPECT_EQ(texts(u(provider)).value(1), u("尚未测试"));
        EXPECT_EQ(texts(u(provider)).value(2), u("—"));
    }
    // 0.2 seconds is below the 0.35-second minimum, so no file is kept and sending stays disabled.
    record(0.2);
    EXPECT_EQ(recognition().audioMessageLabel()->text(), u("录音太短，请重新录制至少 0.35 秒"));
    EXPECT_TRUE(tools->audio().filePath().isEmpty());
    EXPECT_FALSE(recognition().primaryButton(u("aliyun-qwen"))->isEnabled());
}

TEST_F(RecognitionComparisonTool, OneProviderRunsThroughTheFourModesWithItsProgress) {
    record(0.6);
    const QString audio = tools->audio().filePath();
    ASSERT_TRUE(QFileInfo(audio).fileName().startsWith(u("brindlecove-comparison-shared-")));
    EXPECT_EQ(recognition().audioButton()->title(), u("重新录音"));
    EXPECT_EQ(recognition().audioMessageLabel()->text(),
              u("录音已就绪；现在可以选择任一模型发送，也可重复发送"));
    EXPECT_EQ(texts(u("aliyun-qwen")).value(0), u("共享测试音频已就绪；可发送到该模型，也可切换到其他模型"));
    EXPECT_EQ(recognition().primaryButton(u("aliyun-qwen"))->title(), u("发送测试"));

    recognition().primaryAction(u("aliyun-qwen"));
    ASSERT_EQ(recognitions.size(), 1u);
    EXPECT_EQ(recognitions[0].provider, u("aliyun-qwen"));
    EXPECT_EQ(recognitions[0].audioPath, audio);
    EXPECT_TRUE(tools->busy());
    EXPECT_EQ(recognition().primaryButton(u("aliyun-qwen"))->title(), u("测试中"));
    EXPECT_EQ(recognition().primaryButton(u("aliyun-qwen"))->accessoryKind(), LXCCActionAccessorySpinner);
    EXPECT_FALSE(recognition().primaryButton(u("lx-local-b"))->isEnabled());
    EXPECT_FALSE(recognition().audioButton()->isEnabled());
    // The status names the sequential run for this provider. Mode 1's text and time labels show
    // that it is in progress.
    EXPECT_EQ(
        texts(u("aliyun-qwen")).mid(0, 3),
        QStringList({u("正在顺序执行四种配置；音频按每 100 毫秒实时发送"), u("正在测试（1/4）…"), u("…")}));
    // One run at a time, over every provider; no new recording meanwhile.
    recognition().run(u("lx-local-b"));
    recognition().audioAction();
    EXPECT_EQ(recognitions.size(), 1u);
    EXPECT_FALSE(tools->audio().recording());

    // Progress takes an identifier, title, index and count. At 2/4, mode 1's labels go back to not
    // tested and mode 2's show in progress.
    recognitions[0].progress(u("scene"), u("仅场景"), 2, 4);
    EXPECT_EQ(texts(u("aliyun-qwen")).value(0), u("正在测试：仅场景（2/4）"));
    EXPECT_EQ(texts(u("aliyun-qwen")).mid(1, 4),
              QStringList({u("尚未测试"), u("—"), u("正在测试（2/4）…"), u("…")}));

    // On completion a newline in a transcript is shown as a space and seconds get two decimals, so
    // 0.8421 becomes "0.84 s". An error replaces the text, and an empty transcript without an
    // error reads as not tested. The status names the run's scene.
    recognitions[0].completion(
        {result("none", "无提示", 0.8421, "打开微信\n发消息"),
         result("scene", "仅场景", 1.2, "打开微信发消息"),
         result("dictionary", "仅个人词典", 0.5, "", "请先在模型选择中填写通义千问 API Key。"),
         result("both", "场景 + 个人词典", 0, "")},
        std::nullopt);
    EXPECT_FALSE(tools->busy());
    EXPECT_EQ(texts(u("aliyun-qwen")),
              QStringList({u("测试完成 · 本轮场景：微信"), u("打开微信 发消息"), u("0.84 s"),
                           u("打开微信发消息"), u("1.20 s"), u("请先在模型选择中填写通义千问 API Key。"),
                           u("0.50 s"), u("尚未测试"), u("0.00 s")}));
    // Label 5 is mode 3's text, which shows the error in red.
    EXPECT_EQ(recognition().resultLabels(u("aliyun-qwen"))[5]->textColor(), LXCCRedText());
    EXPECT_EQ(recognition().primaryButton(u("aliyun-qwen"))->title(), u("再发一次"));
    EXPECT_EQ(recognition().primaryButton(u("lx-local-b"))->title(), u("发送测试"));
    EXPECT_TRUE(recognition().primaryButton(u("lx-local-b"))->isEnabled());
    // A late progress of the finished run changes nothing.
    recognitions[0].progress(u("both"), u("场景 + 个人词典"), 4, 4);
    EXPECT_EQ(texts(u("aliyun-qwen")).value(0), u("测试完成 · 本轮场景：微信"));

    // A new recording clears every provider's results.
    record(0.6);
    // The second recording deletes the first file and resets each provider to its ready state.
    EXPECT_FALSE(QFile::exists(audio));
    EXPECT_EQ(recognition().primaryButton(u("aliyun-qwen"))->title(), u("发送测试"));
    EXPECT_EQ(texts(u("aliyun-qwen")).value(1), u("尚未测试"));
}

TEST_F(RecognitionComparisonTool, TheMessageLineSaysHowTheRunWentForEachProvider) {
    // For each case, `running` is the status right after starting and `finished` the status after
    // the optional finish callback. Without an executor no call is captured, and both read the
    // same.
    const struct {
        const char *name;
        bool executor;
        std::function<void(const RecognitionCall &)> finish;
        const char *running;
        const char *finished;
    } cases[] = {
        {"no executor", false, nullptr, "当前版本没有加载转写对比执行器。",
         "当前版本没有加载转写对比执行器。"},
        {"failure", true,
         [](const RecognitionCall &call) {
             call.completion({}, platform::Error("Brindlecove.RecognitionComparison", 404,
                                                 u("测试音频不存在，请重新录音。")));
         },
         "正在顺序执行四种配置；Q5 每次整段提交", "测试音频不存在，请重新录音。"},
        {"failure without text", true,
         [](const RecognitionCall &call) { call.completion({}, platform::Error("x", 1, u(""))); },
         "正在顺序执行四种配置；Q5 每次整段提交", "测试失败。"},
        {"no scene", true,
         [](const RecognitionCall &call) {
             // A result with an empty scene makes the status say that the run had no usable scene
             // word.
             call.completion({result("none", "无提示", 1, "你好", "", "")}, std::nullopt);
         },
         "正在顺序执行四种配置；Q5 每次整段提交", "测试完成 · 本轮没有可用的具体场景词"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing `recognitions` and rebuilding puts each case's call at index 0.
        recognitions.clear();
        LXCCComparisonOperations operations = recordingOperations();
        if (!c.executor)
            operations.runRecognitionComparison = nullptr;
        build(operations);
        record(0.6);
        recognition().run(u("lx-local-b"));
        EXPECT_EQ(texts(u("lx-local-b")).value(0), u(c.running));
        if (c.finish) {
            ASSERT_EQ(recognitions.size(), 1u);
            c.finish(recognitions[0]);
        }
        EXPECT_FALSE(recognition().running());
        EXPECT_EQ(texts(u("lx-local-b")).value(0), u(c.finished));
    }
}

TEST_F(RecognitionComparisonTool, HintSwitchesWriteTheirSettings) {
    auto rows = recognitionPage->findChildren<LXCCSoundOptionView *>();
    // Two hint switches per provider section make four rows. The first is the first section's
    // scene switch.
    ASSERT_EQ(rows.size(), 4);
    ASSERT_EQ(rows[0]->defaultsKey(), u("aliyunSceneHintsEnabled"));
    EXPECT_FALSE(rows[0]->selected());
    // Triggering the switch selects it and writes true to its defaults key.
    emit rows[0]->triggered();
    EXPECT_TRUE(rows[0]->selected());
    EXPECT_EQ(platform::Defaults::standard().boolean(u("aliyunSceneHintsEnabled")), true);
}

TEST_F(RecognitionComparisonTool, RendersTheAudioCardAndAProviderWithResultsLightAndDark) {
    record(0.6);
    // The first provider finishes with mixed results. The second is left in progress at mode 3 of
    // 4, so the render shows both states.
    recognition().run(u("aliyun-qwen"));
    recognitions[0].completion(
        {result("none", "无提示", 0.84, "打开微信发消息给张三"),
         result("scene", "仅场景", 1.2, "打开微信发消息给张三"),
         result("dictionary", "仅个人词典", 0.5, "", "请先在模型选择中填写通义千问 API Key。"),
         result("both", "场景 + 个人词典", 0.91, "打开微信，发消息给张珊")},
        std::nullopt);
    recognition().run(u("lx-local-b"));
    recognitions[1].progress(u("dictionary"), u("仅个人词典"), 3, 4);
    // The page is moved into the window and the document hidden, so the window shows the
    // recognition page for rendering.
    recognitionPage->setParent(window.get());
    window->resize(756, 1100);
    recognitionPage->show();
    document->hide();
    for (const bool dark : {false, true})
        EXPECT_FALSE(render(u("recognition"), dark).isNull());
}

} // namespace
