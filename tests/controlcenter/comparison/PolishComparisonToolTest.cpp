/*
 * Tests the polish comparison tool, checking its buttons, labels and module state against a
 * fixture whose recording operations capture each polish and transcription request in `polishes`
 * and `transcriptions` instead of running them. A test drives the tool: it types or records a
 * transcript, runs modules, then answers a captured call by invoking its stored completion with
 * text, seconds and an optional error. Rebuilding the tools with `makeTools`, replacing the
 * transcript or destroying the tool must make completions still outstanding change nothing. The
 * temporary audio files the tool creates are checked for location, name, permissions and removal.
 */
#include "ComparisonFixture.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCIntegerStepperView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCResizableTextAreaView.h"
#include "kit/LXCCTextFields.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

using Module = LXCCPolishComparisonModulePointer;

// SetUp builds the tool with the default recording operations. Tests that need an executor removed
// call `makeTools` again with changed operations, which replaces the tool.
class PolishComparisonTool : public ComparisonFixture {
protected:
    void SetUp() override { makeTools(); }

    // Collects the texts of labels carrying the module-card title prefix, in the order the
    // document returns its children. Renumbering after removal shows up here.
    QStringList cardTitles() const {
        QStringList titles;
        for (auto *label : document->findChildren<LXCCTextLabel *>())
            if (label->text().startsWith(u("润色模块 ")))
                titles.append(label->text());
        return titles;
    }

    // Counts action views whose accessory is a cross, meaning the modules' remove buttons. With a
    // single module the tool shows none.
    int removeButtons() const {
        int count = 0;
        for (auto *button : document->findChildren<LXCCActionView *>())
            count += button->accessoryKind() == LXCCActionAccessoryCross;
        return count;
    }

    // Lists the files in the private temporary root that match the tool's file prefix. A discarded
    // recording must leave this list empty.
    QStringList temporaryFiles() const {
        return QDir(platform::privateTemporaryRoot())
            .entryList({u("brindlecove-polish-comparison-*")}, QDir::Files);
    }

    // Both the view and the tool's edit handler get the text, as typing would deliver it. Setting
    // the view alone would leave the tool's transcript unchanged.
    void typeTranscript(const QString &text) {
        polish().transcriptView()->setText(text);
        polish().transcriptEdited(text);
    }

    // `at()` throws if that call was never captured, so asking for an answer that was never
    // requested fails the test instead of reading past the end.
    void answerPolish(size_t call, const QString &text, double seconds = 1.5,
                      std::optional<platform::Error> error = std::nullopt) {
        polishes.at(call).completion(text, seconds, error);
    }
};

TEST_F(PolishComparisonTool, StartsWithOneIdleModuleAndNothingToRun) {
    EXPECT_EQ(cardTitles(), QStringList{u("润色模块 1")});
    EXPECT_EQ(removeButtons(), 0);
    const Module module = polish().modules().front();
    EXPECT_EQ(module->statusLabel->text(), u("等待润色"));
    // The tool starts at a temperature of 0.3. With no transcript, running is disabled but
    // uploading is allowed.
    EXPECT_EQ(polish().temperatureField()->textField()->text(), u("0.3"));
    EXPECT_EQ(polish().recordButton()->title(), u("开始录音"));
    EXPECT_FALSE(module->runButton->isEnabled());
    EXPECT_FALSE(polish().runAllButton()->isEnabled());
    EXPECT_FALSE(polish().startTranscribeButton()->isEnabled());
    EXPECT_TRUE(polish().uploadButton()->isEnabled());
    EXPECT_EQ(polish().messageLabel()->text(), u("录制一次后，可反复测试不同的模型和风格"));
}

TEST_F(PolishComparisonTool, ATypedTranscriptIsPolishedWithoutAnyAudio) {
    // The spaces around the text are trimmed before the request, as the transcript check below
    // shows.
    typeTranscript(u("  今天下午三点开会  "));
    const Module module = polish().modules().front();
    EXPECT_TRUE(module->runButton->isEnabled());
    EXPECT_TRUE(polish().runAllButton()->isEnabled());
    // The tool keeps one decimal place. 0.74 becomes 0.7 in the request, the same rounding the
    // temperature test shows for 0.45 and 0.93.
    polish().setTemperatureValue(0.74);
    kittest::click(module->runButton, QPointF(10, 10));
    ASSERT_EQ(polishes.size(), 1u);
    EXPECT_EQ(polishes[0].transcript, u("今天下午三点开会"));
    EXPECT_EQ(polishes[0].provider, module->provider);
    EXPECT_EQ(polishes[0].model, module->model);
    // A new module starts with the first preset style.
    EXPECT_EQ(polishes[0].styleIdentifier, u("preset:1"));
    EXPECT_DOUBLE_EQ(polishes[0].temperature, 0.7);
    EXPECT_EQ(module->runButton->title(), u("润色中"));
    EXPECT_EQ(module->runButton->accessoryKind(), LXCCActionAccessorySpinner);
    EXPECT_TRUE(tools->busy());

    // Blanks enable the buttons, but there is nothing to polish.
    typeTranscript(u("   "));
    // Blank text still enables the buttons, but `runModule` sends nothing: the count stays at 1.
    polish().runModule(polish().modules().front());
    EXPECT_EQ(polishes.size(), 1u);
}

TEST_F(PolishComparisonTool, ARunEndsWithItsResultOrItsReasonInTheStatusLine) {
    // Each case gives a module's model, whether a polish executor exists, the answer to send, and
    // the status and output expected afterwards. `requested` says whether a call should have been
    // captured.
    const struct {
        const char *name;
        const char *model;
        bool executor;
        std::optional<platform::Error> error;
        double seconds;
        const char *status;
        const char *output;
        bool requested;
    } cases[] = {
        {"success", "qwen-plus", true, std::nullopt, 1.234, "完成 · 1.23 秒", "今天下午三点开会。", true},
        {"negative duration", "qwen-plus", true, std::nullopt, -0.5, "完成 · 0.00 秒", "今天下午三点开会。",
         true},
        {"error", "qwen-plus", true,
         platform::Error("Brindlecove.PolishComparison", 401,
                         u("请先在模型选择中填写该润色渠道的 API Key。")),
         0.2, "请先在模型选择中填写该润色渠道的 API Key。", "", true},
        {"error without text", "qwen-plus", true, platform::Error("x", 1, u("")), 0.2, "润色请求失败", "",
         true},
        {"no model", "", true, std::nullopt, 0, "请先选择已配置的渠道和模型", "", false},
        {"no executor", "qwen-plus", false, std::nullopt, 0, "当前版本没有加载测试润色执行器", "", false},
    };
    // Each case rebuilds the tool and clears `polishes`, so its call is at index 0 and no state
    // carries over.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        polishes.clear();
        LXCCComparisonOperations operations = recordingOperations();
        if (!c.executor)
            operations.runPolishComparison = nullptr;
        makeTools(operations);
        typeTranscript(u("今天下午三点开会"));
        const Module module = polish().modules().front();
        // The model is overwritten directly on the module. An empty model makes the run stop with
        // a status before any request.
        module->model = u(c.model);
        polish().runModule(module);
        ASSERT_EQ(polishes.size(), c.requested ? 1u : 0u);
        if (c.requested)
            answerPolish(0, u("今天下午三点开会。"), c.seconds, c.error);
        // Whether the run was answered or refused, the module must end not running and the running
        // count back at 0.
        EXPECT_FALSE(module->running);
        EXPECT_EQ(polish().runningCount(), 0u);
        EXPECT_EQ(module->statusLabel->text(), u(c.status));
        EXPECT_EQ(module->outputView->text(), u(c.output));
    }
}

// A new recording, a chosen file or a new transcript replaces what the modules polish: runs
// still out for the old one must not land in the modules afterwards.
TEST_F(PolishComparisonTool, ResultsOfAReplacedTranscriptAreDropped) {
    // This is the file the fixture hands out when the tool asks for a file to upload. It holds a
    // few bytes so the private copy can be made.
    chosenFile = QDir(platform::privateTemporaryRoot()).filePath(u("memo.wav"));
    {
        QFile file(chosenFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    // Replacing the audio, whether by recording or uploading, sends modules back to awaiting a new
    // transcript. A finished transcription leaves them awaiting polish.
    const struct {
        const char *name;
        std::function<void()> replace;
        const char *status;
    } cases[] = {
        {"new recording",
         [this] {
             // One second is above the 0.35-second minimum. A single `recordAction` only starts
             // the recording.
             setMicrophoneSeconds(1);
             polish().recordAction();
         },
         "等待新的原始转写"},
        {"chosen file", [this] { polish().uploadAudioAction(); }, "等待新的原始转写"},
        {"new transcript",
         [this] {
             polish().beginTranscription(chosenFile, u("上传音频"));
             transcriptions.back().completion(u("另一段话"), std::nullopt);
         },
         "等待润色"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        polishes.clear();
        makeTools();
        // A second module makes "run all" issue two calls.
        polish().addModule();
        typeTranscript(u("第一段话"));
        polish().runAllModules();
        ASSERT_EQ(polishes.size(), 2u);
        EXPECT_EQ(polish().runningCount(), 2u);

        // The replacement must stop both runs at once, before any reply arrives, and put "run all"
        // back to its idle title.
        c.replace();
        for (const Module &module : polish().modules()) {
            EXPECT_FALSE(module->running);
            EXPECT_EQ(module->statusLabel->text(), u(c.status));
        }
        EXPECT_EQ(polish().runningCount(), 0u);
        EXPECT_EQ(polish().runAllButton()->title(), u("全部润色"));

        // Both a late success and a late error for the old transcript are ignored.
        answerPolish(0, u("第一段话。"), 1.0);
        answerPolish(1, QString(), 1.0, platform::Error("x", 502, u("润色模型未返回可用文字。")));
        for (const Module &module : polish().modules()) {
            EXPECT_EQ(module->statusLabel->text(), u(c.status));
            EXPECT_TRUE(module->outputText.isEmpty());
            EXPECT_EQ(module->outputView->text(), u(""));
        }
        EXPECT_EQ(polish().runningCount(), 0u);
        // This is skipped in the new-recording case, where the single `recordAction` leaves the
        // microphone recording.
        if (polish().audioSourceIsUpload() || !tools->audio().recording()) {
            // The next run of the new transcript lands as usual.
            typeTranscript(u("第二段话"));
            polish().runModule(polish().modules().front());
            // The new call is index 2 because the two answered calls stay in `polishes`.
            answerPolish(2, u("第二段话。"), 0.5);
            EXPECT_EQ(polish().modules().front()->outputView->text(), u("第二段话。"));
        }
    }
}

TEST_F(PolishComparisonTool, ARecordingShorterThanTheMinimumIsThrownAway) {
    // 0.2 seconds is below the 0.35-second minimum named in the message checked after stopping.
    setMicrophoneSeconds(0.2);
    polish().recordAction();
    ASSERT_TRUE(tools->audio().recording());
    EXPECT_EQ(polish().recordButton()->title(), u("停止并转写"));
    EXPECT_FALSE(polish().uploadButton()->isEnabled());
    EXPECT_EQ(polish().messageLabel()->text(), u("正在录音；说完后点击“停止并转写”"));
    polish().recordAction();
    EXPECT_FALSE(tools->audio().recording());
    EXPECT_EQ(polish().messageLabel()->text(), u("录音太短，请至少录制 0.35 秒"));
    // A too-short recording starts no transcription, keeps no file path and leaves no temporary
    // file behind.
    EXPECT_TRUE(transcriptions.empty());
    EXPECT_TRUE(tools->audio().filePath().isEmpty());
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_EQ(polish().modules().front()->statusText, u("等待新的原始转写"));
}

TEST_F(PolishComparisonTool, ARecordingBecomesAPrivateWavThatIsTranscribedOnce) {
    // 0.6 seconds is above the minimum, so stopping writes a file and starts exactly one
    // transcription.
    setMicrophoneSeconds(0.6);
    polish().recordAction();
    polish().recordAction();
    ASSERT_EQ(transcriptions.size(), 1u);
    const QString path = transcriptions[0].audioPath;
    EXPECT_EQ(tools->audio().filePath(), path);
    EXPECT_EQ(QFileInfo(path).absolutePath(), platform::privateTemporaryRoot());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(u("brindlecove-polish-comparison-")));
    EXPECT_TRUE(path.endsWith(u(".wav")));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    // Masking with 0777 keeps only the permission bits. 0600 means only the owner can read and
    // write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile wav(path);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    // The first 44 bytes are the WAV header. The checks below read the channel count, rate and
    // sample size at their fixed offsets.
    const QByteArray header = wav.read(44);
    EXPECT_EQ(header.mid(22, 2), QByteArray("\x01\x00", 2));         // mono
    EXPECT_EQ(header.mid(24, 4), QByteArray("\x80\x3e\x00\x00", 4)); // 16000 Hz
    EXPECT_EQ(header.mid(34, 2), QByteArray("\x10\x00", 2));         // 16 bits
    // Each second of mono 16-bit audio at 16000 Hz takes 32000 bytes. 0.6 s is about 19200 bytes
    // after the header.
    EXPECT_NEAR(double(wav.size() - 44) / 32000, 0.6, 0.05);

    EXPECT_EQ(polish().messageLabel()->text(), u("正在从录音生成唯一一份原始转写…"));
    EXPECT_FALSE(polish().recordButton()->isEnabled());
    EXPECT_EQ(polish().recordButton()->accessoryKind(), LXCCActionAccessorySpinner);
    EXPECT_TRUE(tools->busy());
    // The transcript arrives with spaces and a newline around it. The tool stores and shows it
    // trimmed.
    transcriptions[0].completion(u("  你好，世界 \n"), std::nullopt);
    EXPECT_EQ(polish().transcript(), u("你好，世界"));
    EXPECT_EQ(polish().transcriptView()->text(), u("你好，世界"));
    EXPECT_EQ(polish().messageLabel()->text(), u("原始转写已生成；可编辑后重复运行任意润色模块"));
    EXPECT_EQ(polish().recordButton()->title(), u("重新录音"));
    EXPECT_FALSE(tools->busy());

    // The next recording replaces the file; going away deletes the current one.
    polish().recordAction();
    EXPECT_FALSE(QFile::exists(path));
    polish().recordAction();
    ASSERT_EQ(transcriptions.size(), 2u);
    const QString second = transcriptions[1].audioPath;
    // A transcript of the replaced file arriving late changes nothing.
    transcriptions[0].completion(u("旧的"), std::nullopt);
    EXPECT_TRUE(polish().transcribing());
    // An empty transcript produces the no-speech message instead of a transcript.
    transcriptions[1].completion(u(""), std::nullopt);
    EXPECT_EQ(polish().messageLabel()->text(), u("未检测到语音，也可以直接输入文字进行测试"));
    // Destroying the tool deletes the file it currently holds.
    tools.reset();
    EXPECT_FALSE(QFile::exists(second));
}

TEST_F(PolishComparisonTool, AChosenFileIsCopiedPrivatelyAndTranscribedOnRequest) {
    // The source lies outside the private root and has a space and an uppercase extension in its
    // name. The private copy keeps the extension.
    const QString folder = QDir::home().filePath(u("chosen"));
    QDir().mkpath(folder);
    chosenFile = QDir(folder).filePath(u("voice memo.M4A"));
    {
        QFile file(chosenFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("audio bytes");
    }
    polish().uploadAudioAction();
    const QString first = tools->audio().filePath();
    EXPECT_TRUE(first.endsWith(u(".M4A")));
    EXPECT_EQ(QFileInfo(first).absolutePath(), platform::privateTemporaryRoot());
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(first).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Choosing a file only prepares it. Transcription waits for the start button.
    EXPECT_EQ(polish().messageLabel()->text(), u("已选择“voice memo.M4A”，点击“开始转写”"));
    EXPECT_TRUE(polish().startTranscribeButton()->isEnabled());
    EXPECT_TRUE(transcriptions.empty());

    // Uploading again makes a new private copy under a different path and deletes the previous
    // copy.
    polish().uploadAudioAction();
    const QString second = tools->audio().filePath();
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFile::exists(first));

    kittest::click(polish().startTranscribeButton(), QPointF(10, 10));
    ASSERT_EQ(transcriptions.size(), 1u);
    EXPECT_EQ(transcriptions[0].audioPath, second);
    EXPECT_EQ(polish().startTranscribeButton()->title(), u("转写中"));
    EXPECT_EQ(polish().messageLabel()->text(), u("正在从上传音频生成唯一一份原始转写…"));
    // The error's message is shown as it is, and the start button stays usable for another try.
    transcriptions[0].completion(
        QString(), platform::Error("Brindlecove.PolishComparison", 404, u("测试录音不存在，请重新录制。")));
    EXPECT_EQ(polish().messageLabel()->text(), u("测试录音不存在，请重新录制。"));
    // An upload keeps its mark: it can be transcribed again.
    EXPECT_TRUE(polish().startTranscribeButton()->isEnabled());

    // A file that cannot be read leaves the current one.
    chosenFile = QDir(folder).filePath(u("gone.wav"));
    // The source does not exist, so the current copy and its path are kept, and no "selected"
    // message appears.
    polish().uploadAudioAction();
    EXPECT_EQ(tools->audio().filePath(), second);
    EXPECT_FALSE(polish().messageLabel()->text().startsWith(u("已选择")));
}

TEST_F(PolishComparisonTool, WithoutATranscriptionExecutorTheFileStaysWithoutATranscript) {
    LXCCComparisonOperations operations = recordingOperations();
    // Without a transcription executor, stopping a recording keeps the file but starts nothing and
    // says so.
    operations.transcribePolishComparisonAudio = nullptr;
    makeTools(operations);
    setMicrophoneSeconds(0.6);
    polish().recordAction();
    polish().recordAction();
    EXPECT_FALSE(polish().transcribing());
    EXPECT_EQ(polish().messageLabel()->text(), u("当前版本没有加载测试转写执行器"));
    EXPECT_FALSE(tools->audio().filePath().isEmpty());
}

TEST_F(PolishComparisonTool, RunAllStartsOnlyTheIdleModules) {
    polish().addModule();
    polish().addModule();
    typeTranscript(u("一段话"));
    // Module 2 is started alone first. "Run all" then starts only modules 1 and 3, for three calls
    // in total.
    polish().runModule(polish().modules()[1]);
    kittest::click(polish().runAllButton(), QPointF(10, 10));
    ASSERT_EQ(polishes.size(), 3u);
    // While any module runs, the button offers to continue. It is disabled only when no module is
    // idle.
    EXPECT_EQ(polish().runAllButton()->title(), u("继续全部运行"));
    EXPECT_FALSE(polish().runAllButton()->isEnabled());
    // Call 0 is module 2's. Answering it makes one module idle, so "run all" starts just that one
    // as call 4.
    answerPolish(0, u("一段话。"));
    EXPECT_TRUE(polish().runAllButton()->isEnabled());
    polish().runAllModules();
    EXPECT_EQ(polishes.size(), 4u);
    // Calls 1 to 3 are answered: two from the first "run all" and one from the second. After that
    // nothing is running.
    for (size_t call = 1; call < polishes.size(); ++call)
        answerPolish(call, u("一段话。"));
    EXPECT_EQ(polish().runAllButton()->title(), u("全部润色"));
    EXPECT_EQ(polish().runningCount(), 0u);
}

TEST_F(PolishComparisonTool, ModulesAreAddedAndRemovedDownToOne) {
    // Adding a module reloads the document scrolled to the bottom and gives each card a remove
    // button.
    polish().addModule();
    EXPECT_TRUE(lastReloadScrolledToBottom);
    EXPECT_EQ(cardTitles(), QStringList({u("润色模块 1"), u("润色模块 2")}));
    EXPECT_EQ(removeButtons(), 2);
    typeTranscript(u("一段话"));
    const Module first = polish().modules()[0];
    polish().runModule(first);
    // A running module is not removed. Once its call is answered, the removal goes through.
    polish().removeModule(first);
    EXPECT_EQ(polish().modules().size(), 2u);
    answerPolish(0, u("一段话。"));
    polish().removeModule(first);
    // Removal reloads without scrolling to the bottom, renumbers the titles and hides the remove
    // buttons when one module is left.
    EXPECT_FALSE(lastReloadScrolledToBottom);
    EXPECT_EQ(polish().modules().size(), 1u);
    EXPECT_EQ(cardTitles(), QStringList{u("润色模块 1")});
    EXPECT_EQ(removeButtons(), 0);
    // The last module cannot be removed.
    polish().removeModule(polish().modules()[0]);
    EXPECT_EQ(polish().modules().size(), 1u);
}

TEST_F(PolishComparisonTool, TheThreeTemperatureControlsAgree) {
    polish().temperatureField()->textField()->setText(u("0.45"));
    // 0.45 rounds to 0.5. The stepper holds tenths, so it reads 5.
    polish().temperatureFieldChanged(u("0.45"));
    EXPECT_DOUBLE_EQ(polish().temperature(), 0.5);
    EXPECT_EQ(polish().temperatureStepper()->integerValue(), 5);
    EXPECT_DOUBLE_EQ(polish().temperatureSlider()->doubleValue(), 0.5);
    polish().temperatureField()->textField()->setText(u("0.7abc"));
    // Text that is not a number is rejected. The value stays 0.5 and the field is rewritten to
    // match.
    polish().temperatureFieldChanged(u("0.7abc"));
    EXPECT_DOUBLE_EQ(polish().temperature(), 0.5);
    EXPECT_EQ(polish().temperatureField()->textField()->text(), u("0.5"));
    // One stepper step adds 0.1.
    polish().temperatureStepper()->stepBy(1);
    EXPECT_DOUBLE_EQ(polish().temperature(), 0.6);
    EXPECT_EQ(polish().temperatureField()->textField()->text(), u("0.6"));
    // The slider snaps 0.93 to the nearest tenth.
    polish().temperatureSlider()->setDoubleValue(0.93);
    EXPECT_DOUBLE_EQ(polish().temperatureSlider()->doubleValue(), 0.9);
}

TEST_F(PolishComparisonTool, ChangingAChoiceClearsTheResultAndSaysWhat) {
    typeTranscript(u("一段话"));
    const Module module = polish().modules().front();
    const struct {
        const char *name;
        std::function<void()> change;
        const char *status;
    } cases[] = {
        {"provider", [&] { polish().chooseProvider(module, u("DeepSeek")); }, "已更换渠道，等待润色"},
        {"model", [&] { polish().chooseModel(module, u("deepseek-reasoner")); }, "已更换模型，等待润色"},
        {"style", [&] { polish().chooseStyle(module, u("风格3 · 结构")); }, "已更换风格，等待润色"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs, answers the newest call and checks its output. Then it makes one change,
        // which must clear the output and name the change in the status.
        polish().runModule(module);
        answerPolish(polishes.size() - 1, u("一段话。"));
        EXPECT_EQ(module->outputView->text(), u("一段话。"));
        c.change();
        EXPECT_EQ(module->statusLabel->text(), u(c.status));
        EXPECT_EQ(module->outputView->text(), u(""));
    }
    // The display names chosen above are stored as identifiers. "风格3 · 结构" maps to preset:3.
    EXPECT_EQ(module->provider, u("deepseek"));
    EXPECT_EQ(module->model, u("deepseek-reasoner"));
    EXPECT_EQ(module->styleIdentifier, u("preset:3"));
    // The dash entry empties the model, which disables running.
    polish().chooseModel(module, u("—"));
    EXPECT_TRUE(module->model.isEmpty());
    EXPECT_FALSE(module->runButton->isEnabled());

    // A provider of the user's own without models offers none and cannot run.
    platform::Defaults::standard().set(
        u("customChatProvidersV1"),
        QVariantList{
            QVariantMap{{"id", u("custom-0b0e7d2a-1c1d-4f4e-9a9a-0123456789ab")}, {"name", u("公司网关")}}});
    polish().chooseProvider(module, u("公司网关"));
    EXPECT_EQ(module->provider, u("custom-0b0e7d2a-1c1d-4f4e-9a9a-0123456789ab"));
    EXPECT_TRUE(module->model.isEmpty());
    EXPECT_FALSE(module->runButton->isEnabled());
    // Once it has models, the first one is taken.
    platform::Defaults::standard().set(
        u("chatProvider.custom-0b0e7d2a-1c1d-4f4e-9a9a-0123456789ab.customModels"),
        QVariantList{u("gateway-large"), u("gateway-small")});
    polish().chooseProvider(module, u("公司网关"));
    EXPECT_EQ(module->model, u("gateway-large"));
    EXPECT_TRUE(module->runButton->isEnabled());
}

TEST_F(PolishComparisonTool, AResultAfterTheToolIsGoneChangesNothing) {
    typeTranscript(u("一段话"));
    polish().runModule(polish().modules().front());
    // One polish and one transcription are left outstanding before the tool is destroyed.
    polish().beginTranscription(QDir::home().filePath(u("x.wav")), u("录音"));
    const Module module = polish().modules().front();
    tools.reset();
    answerPolish(0, u("一段话。"));
    transcriptions.back().completion(u("晚到的"), std::nullopt);
    // The module is held past the tool. Neither late completion writes into it.
    EXPECT_TRUE(module->outputText.isEmpty());
}

TEST_F(PolishComparisonTool, RendersTheRecordingCardAndThreeModulesLightAndDark) {
    polish().addModule();
    polish().addModule();
    typeTranscript(u("嗯那个我们明天上午十点在三楼会议室开会讨论一下下个季度的预算安排"));
    polish().setTemperatureValue(0.5);
    // Two of the three calls are answered, one with text and one with an error, and the third is
    // left running. The rendered state covers all three.
    polish().runAllModules();
    answerPolish(0, u("我们明天上午十点在三楼会议室开会，讨论下个季度的预算安排。"), 1.284);
    answerPolish(1, QString(), 0.42,
                 platform::Error("x", 401, u("请先在模型选择中填写该润色渠道的 API Key。")));
    for (const bool dark : {false, true}) {
        const QImage image = render(u("polish"), dark);
        EXPECT_FALSE(image.isNull());
    }
}

} // namespace
