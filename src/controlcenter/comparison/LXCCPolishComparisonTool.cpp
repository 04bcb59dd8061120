/*
 * Carries out the polish comparison bench's state changes. A recording or a chosen file feeds a
 * single transcription, and every module then polishes that text through the environment's
 * operations. Handlers update the tool's fields and the module structs, then call refreshControls
 * to push the state into the widgets, or reloadPage when the module list changes. Asynchronous
 * callbacks hold a QPointer to the tool and check it. Polish results also compare the transcript
 * generation captured at launch, so a late completion after destruction or after a newer
 * transcript is dropped.
 */
#include "controlcenter/comparison/LXCCPolishComparisonTool.h"

#include "controlcenter/comparison/LXCCComparisonValues.h"
#include "controlcenter/comparison/LXCCPolishComparisonProviders.h"
#include "controlcenter/comparison/LXCCPolishComparisonStyles.h"
#include "kit/LXCCResizableTextAreaView.h"
#include "platform/FileCopy.h"
#include "platform/Uuid.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString kRecordingPrefix = QStringLiteral("brindlecove-polish-comparison-");
const QString kWaitingForPolish = QStringLiteral("等待润色");
const QString kWaitingForTranscript = QStringLiteral("等待新的原始转写");

// Prefers the error's own message. A missing error and an empty message both give the fallback.
QString errorText(const std::optional<platform::Error> &error, const QString &fallback) {
    return error && !error->message.isEmpty() ? error->message : fallback;
}

// Default chooseAudioFile: a window-modal dialog that deletes itself when closed. The callback
// runs only for a non-empty selected path, so cancelling calls nothing.
void chooseWithFileDialog(QWidget *window, std::function<void(const QString &)> chosen) {
    auto *dialog = new QFileDialog(window, QStringLiteral("选择用于润色对比的音频"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("选择音频"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(
        QStringLiteral("音频 (*.wav *.m4a *.mp3 *.ogg *.opus *.aac *.caf *.aiff *.aif *.flac *.mp4 *.mov)"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the connection's context, so the lambda and the callback it captured go away
    // with the dialog.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen = std::move(chosen)](const QString &path) {
                         if (!path.isEmpty())
                             chosen(path);
                     });
    // open() returns at once; the choice arrives later through fileSelected.
    dialog->open();
}

} // namespace

LXCCPolishComparisonTool::LXCCPolishComparisonTool(LXCCComparisonAudio &audio, Environment environment,
                                                   QObject *parent)
    : QObject(parent), audio_(audio), environment_(std::move(environment)) {
    // An environment without a chooser gets the file dialog, so uploadAudioAction can call
    // chooseAudioFile without checking it.
    if (!environment_.chooseAudioFile)
        environment_.chooseAudioFile = chooseWithFileDialog;
    // The tool starts with one module, which keeps modules() non-empty; removeModule refuses to go
    // below one.
    modules_.append(newModule());
}

bool LXCCPolishComparisonTool::busy() const {
    // The running count only covers polishes of the current generation, because
    // newTranscriptGeneration resets it to zero.
    return audio_.recording() || transcribing_ || runningCount_ > 0;
}

LXCCPolishComparisonModulePointer LXCCPolishComparisonTool::newModule() const {
    auto module = std::make_shared<LXCCPolishComparisonModule>();
    module->identifier = platform::newUuidString();
    module->provider = LXCCPolishComparisonDefaultProvider();
    // The model can be empty when neither a stored model nor a default exists. runModule then
    // refuses to run until a model is chosen.
    module->model = LXCCConfiguredChatModel(module->provider);
    module->styleIdentifier = LXCCPolishComparisonStyleIdentifierForCurrentSelection();
    module->statusText = kWaitingForPolish;
    return module;
}

void LXCCPolishComparisonTool::reloadPage(bool scrollToBottom) {
    if (environment_.reloadPage)
        environment_.reloadPage(scrollToBottom);
}

void LXCCPolishComparisonTool::addModule() {
    modules_.append(newModule());
    // Scrolls to the bottom, where the appended module's card is.
    reloadPage(true);
}

void LXCCPolishComparisonTool::removeModule(const LXCCPolishComparisonModulePointer &module) {
    // removeOne also rejects a module that is not in the list. In every refused case the page is
    // not reloaded.
    if (!module || module->running || modules_.size() < 2 || !modules_.removeOne(module))
        return;
    reloadPage(false);
}

void LXCCPolishComparisonTool::chooseProvider(const LXCCPolishComparisonModulePointer &module,
                                              const QString &title) {
    module->provider = LXCCPolishComparisonProviderForTitle(title);
    const QStringList options = LXCCPolishComparisonModelOptions(module->provider);
    // Prefers the configured model if the new provider offers it, otherwise the first option. For
    // example, configured "x" with options ["a","b"] gives "a", and with no options value(0) gives
    // an empty model.
    QString model = LXCCConfiguredChatModel(module->provider);
    if (model.isEmpty() || !options.contains(model))
        model = options.value(0);
    module->model = model;
    // The old output came from other settings, so it is cleared. A request already running is not
    // cancelled, and its result will still land in this module.
    module->outputText.clear();
    module->statusText = QStringLiteral("已更换渠道，等待润色");
    refreshControls();
}

void LXCCPolishComparisonTool::chooseModel(const LXCCPolishComparisonModulePointer &module,
                                           const QString &title) {
    // A title of "—" maps to no model.
    module->model = title == QStringLiteral("—") ? QString() : title;
    module->outputText.clear();
    module->statusText = QStringLiteral("已更换模型，等待润色");
    refreshControls();
}

void LXCCPolishComparisonTool::chooseStyle(const LXCCPolishComparisonModulePointer &module,
                                           const QString &title) {
    module->styleIdentifier = LXCCPolishComparisonStyleIdentifierForTitle(title);
    module->outputText.clear();
    module->statusText = QStringLiteral("已更换风格，等待润色");
    refreshControls();
}

void LXCCPolishComparisonTool::setTemperatureValue(double value) {
    // Stored after passing through LXCCPolishComparisonTemperature. Every module's next run uses
    // this one shared value.
    temperature_ = LXCCPolishComparisonTemperature(value);
    refreshControls();
}

void LXCCPolishComparisonTool::temperatureFieldChanged(const QString &text) {
    // Unparseable text leaves the temperature unchanged, but the controls are still refreshed from
    // the stored state.
    if (const std::optional<double> value = LXCCParsePolishComparisonTemperature(text))
        setTemperatureValue(*value);
    else
        refreshControls();
}

void LXCCPolishComparisonTool::transcriptEdited(const QString &text) {
    transcript_ = text;
    refreshControls();
}

void LXCCPolishComparisonTool::newTranscriptGeneration() {
    ++transcriptGeneration_;
    // The requests still out polish a transcript that is gone: they stop counting here and
    // their completions find a newer generation.
    for (const LXCCPolishComparisonModulePointer &module : modules_)
        module->running = false;
    runningCount_ = 0;
}

void LXCCPolishComparisonTool::resetModules(const QString &statusText) {
    // Touches neither the running flags nor the generation; the callers call
    // newTranscriptGeneration alongside it.
    for (const LXCCPolishComparisonModulePointer &module : modules_) {
        module->outputText.clear();
        module->statusText = statusText;
    }
}

void LXCCPolishComparisonTool::recordAction() {
    if (audio_.recording())
        stopRecordingAndTranscribe();
    else
        startRecording();
}

void LXCCPolishComparisonTool::startRecording() {
    // Refused while a transcription is pending. A second start while recording cannot happen
    // through recordAction, which stops instead.
    if (transcribing_)
        return;
    platform::Error error;
    if (!audio_.startRecording(kRecordingPrefix, &error)) {
        message_ = error.message.isEmpty() ? QStringLiteral("录音启动失败，请检查麦克风权限") : error.message;
        refreshControls();
        return;
    }
    // Everything derived from the earlier audio is discarded only after the recording has started,
    // so a failed start keeps the previous transcript and module results.
    audioSourceIsUpload_ = false;
    transcript_.clear();
    message_ = QStringLiteral("正在录音；说完后点击“停止并转写”");
    newTranscriptGeneration();
    resetModules(kWaitingForTranscript);
    refreshControls();
}

void LXCCPolishComparisonTool::stopRecordingAndTranscribe() {
    const std::optional<LXCCComparisonAudio::Stopped> stopped = audio_.stopRecording();
    if (!stopped)
        return;
    audioSourceIsUpload_ = false;
    // Too short a recording is rejected before the path is looked at. The transcript and module
    // results were already cleared when recording started.
    if (stopped->seconds < LXCCComparisonMinimumRecordingSeconds) {
        message_ = QStringLiteral("录音太短，请至少录制 0.35 秒");
        refreshControls();
        return;
    }
    if (stopped->path.isEmpty()) {
        message_ = errorText(stopped->error, QStringLiteral("录音保存失败"));
        refreshControls();
        return;
    }
    beginTranscription(stopped->path, QStringLiteral("录音"));
}

void LXCCPolishComparisonTool::uploadAudioAction() {
    if (audio_.recording() || transcribing_)
        return;
    // The chooser may call back after the tool is gone, so the callback goes through a QPointer.
    QPointer<LXCCPolishComparisonTool> self(this);
    // The dialog's window comes from the recording card's button, and is null before that card has
    // been built.
    QWidget *window = recordButton_ ? recordButton_->window() : nullptr;
    environment_.chooseAudioFile(window, [self](const QString &path) {
        if (self)
            self->acceptChosenAudioFile(path);
    });
}

void LXCCPolishComparisonTool::acceptChosenAudioFile(const QString &path) {
    // Checked again because a recording or a transcription may have started while the chooser was
    // open.
    if (path.isEmpty() || audio_.recording() || transcribing_)
        return;
    platform::Error error;
    const QString folder = LXCCComparisonAudio::temporaryFolder(&error);
    // The file is copied into the temporary folder rather than used in place. An empty folder or a
    // failed copy leaves the current audio untouched.
    const QString copy =
        folder.isEmpty() ? QString() : QDir(folder).filePath(LXCCPolishComparisonUploadFileName(path));
    if (copy.isEmpty() || !platform::copyFileExclusively(path, copy, &error)) {
        message_ = error.message.isEmpty() ? QStringLiteral("无法读取所选音频") : error.message;
        refreshControls();
        return;
    }
    // Choosing a file only prepares it; transcription waits for startUploadedAudioTranscription.
    audio_.setFilePath(copy);
    audioSourceIsUpload_ = true;
    transcript_.clear();
    const QString name = QFileInfo(path).fileName();
    message_ =
        QStringLiteral("已选择“%1”，点击“开始转写”").arg(name.isEmpty() ? QStringLiteral("音频文件") : name);
    newTranscriptGeneration();
    resetModules(kWaitingForTranscript);
    refreshControls();
}

void LXCCPolishComparisonTool::startUploadedAudioTranscription() {
    // Only an uploaded file is transcribed this way; a recording goes straight to transcription
    // from stopRecordingAndTranscribe.
    if (!audioSourceIsUpload_ || audio_.filePath().isEmpty() || audio_.recording() || transcribing_)
        return;
    beginTranscription(audio_.filePath(), QStringLiteral("上传音频"));
}

void LXCCPolishComparisonTool::beginTranscription(const QString &path, const QString &sourceLabel) {
    if (path.isEmpty())
        return;
    // The path is stored before the request so the callback can compare against it. If filePath
    // has changed by then, the callback returns without touching any state.
    audio_.setFilePath(path);
    transcribing_ = true;
    message_ = QStringLiteral("正在从%1生成唯一一份原始转写…")
                   .arg(sourceLabel.isEmpty() ? QStringLiteral("音频") : sourceLabel);
    refreshControls();
    // A missing executor is reported after the progress message was set, and turns the
    // transcribing flag off again.
    if (!environment_.operations.transcribePolishComparisonAudio) {
        transcribing_ = false;
        message_ = QStringLiteral("当前版本没有加载测试转写执行器");
        refreshControls();
        return;
    }
    QPointer<LXCCPolishComparisonTool> self(this);
    environment_.operations.transcribePolishComparisonAudio(
        path, [self, path](const QString &transcript, const std::optional<platform::Error> &error) {
            if (!self || self->audio_.filePath() != path)
                return;
            self->transcribing_ = false;
            // The trimmed transcript is stored even when an error is reported alongside it.
            self->transcript_ = transcript.trimmed();
            if (error)
                self->message_ = errorText(error, QStringLiteral("原始转写失败"));
            else if (!self->transcript_.isEmpty())
                self->message_ = QStringLiteral("原始转写已生成；可编辑后重复运行任意润色模块");
            else
                self->message_ = QStringLiteral("未检测到语音，也可以直接输入文字进行测试");
            // A new generation starts here too, even after a failure. Any polish of the earlier
            // text is dropped, and every module waits for a polish of this transcript.
            self->newTranscriptGeneration();
            self->resetModules(kWaitingForPolish);
            self->refreshControls();
        });
}

void LXCCPolishComparisonTool::runModule(const LXCCPolishComparisonModulePointer &module) {
    if (!module)
        return;
    // When the transcript area exists, its live text takes precedence, and it is stored back
    // trimmed. An empty or whitespace-only transcript therefore runs nothing.
    const QString text = (transcriptView_ ? transcriptView_->text() : transcript_).trimmed();
    transcript_ = text;
    // A module already running is skipped, so one module never has two requests out within the
    // same generation.
    if (module->running || text.isEmpty())
        return;
    if (module->provider.isEmpty() || module->model.isEmpty()) {
        module->statusText = QStringLiteral("请先选择已配置的渠道和模型");
        refreshControls();
        return;
    }
    if (!environment_.operations.runPolishComparison) {
        module->statusText = QStringLiteral("当前版本没有加载测试润色执行器");
        refreshControls();
        return;
    }
    module->running = true;
    module->outputText.clear();
    module->statusText = QStringLiteral("正在润色…");
    ++runningCount_;
    refreshControls();

    QPointer<LXCCPolishComparisonTool> self(this);
    // The captured generation tells the callback whether the text it polished is still current.
    // For example, a run launched at generation 3 is ignored once a new recording has moved the
    // counter to 4.
    const quint64 generation = transcriptGeneration_;
    environment_.operations.runPolishComparison(
        text, module->provider, module->model, module->styleIdentifier, temperature_,
        [self, module, generation](const QString &output, double seconds,
                                   const std::optional<platform::Error> &error) {
            // A result for a transcript that has since been replaced belongs to nobody.
            if (!self || generation != self->transcriptGeneration_)
                return;
            module->running = false;
            module->elapsedSeconds = seconds;
            // Keeps the unsigned count from wrapping below zero.
            if (self->runningCount_ > 0)
                --self->runningCount_;
            if (error) {
                module->outputText.clear();
                module->statusText = errorText(error, QStringLiteral("润色请求失败"));
            } else {
                module->outputText = output;
                module->statusText = LXCCPolishComparisonFinishedStatus(seconds);
            }
            self->refreshControls();
        });
}

void LXCCPolishComparisonTool::runAllModules() {
    // Works on a copy of the list, so the loop is unaffected if modules_ changes while it runs;
    // modules already running are left alone.
    const QList<LXCCPolishComparisonModulePointer> snapshot = modules_;
    for (const LXCCPolishComparisonModulePointer &module : snapshot)
        if (!module->running)
            runModule(module);
}
