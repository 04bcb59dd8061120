// The recording card and the module cards of the polish comparison, and the refresh that
// writes the tool's state into whichever of their controls exist.
#include "controlcenter/comparison/LXCCPolishComparisonProviders.h"
#include "controlcenter/comparison/LXCCPolishComparisonStyles.h"
#include "controlcenter/comparison/LXCCPolishComparisonTool.h"
#include "controlcenter/comparison/LXCCTemperatureControls.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCIntegerStepperView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCPageParts.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCProviderNames.h"
#include "kit/LXCCResizableTextAreaView.h"
#include "kit/LXCCSelectView.h"
#include "kit/LXCCSeparatorView.h"
#include "kit/LXCCTextFields.h"
#include "settings/LXProviderTable.h"

#include <cmath>

namespace {

// Shown whenever message_ is empty, both when the card is built and on every refresh.
const QString kDefaultMessage = QStringLiteral("录制一次后，可反复测试不同的模型和风格");

void addSeparator(QWidget *card, const QRectF &frame) {
    auto *line = new LXCCSeparatorView(card);
    LXCCSetFrame(line, frame);
}

// The connection uses the button as its context, so it ends when the button is destroyed.
LXCCActionView *addButton(QWidget *card, const QString &title, const QRectF &frame, bool primary,
                          std::function<void()> action) {
    LXCCActionView *button = LXCCMakeButton(card, title, frame, primary);
    button->setAllowsPrimaryShadow(false);
    QObject::connect(button, &LXCCControl::triggered, button, std::move(action));
    return button;
}

LXCCSelectView *addSelect(QWidget *card, const QRectF &frame, const QStringList &options,
                          const QString &text) {
    auto *select = new LXCCSelectView(card);
    LXCCSetFrame(select, frame);
    select->setOptions(options);
    select->setText(text);
    return select;
}

QStringList modelOptions(const QString &provider) {
    return LXCCPolishComparisonModelOptions(provider);
}

// The accessory is set only when it changes, so repeated refreshes leave an unchanged one
// untouched.
void setAccessory(LXCCActionView *button, bool spinning) {
    const int kind = spinning ? LXCCActionAccessorySpinner : LXCCActionAccessoryNone;
    if (button->accessoryKind() != kind)
        button->setAccessoryKind(kind);
}

void setTitleAndState(LXCCActionView *button, const QString &title, bool enabled) {
    button->setTitle(title);
    button->setEnabled(enabled);
    button->update();
}

} // namespace

// Builds the recording card and stores its controls in the tool's members so refreshControls can
// update them later. Handlers given to other controls go through a QPointer and do nothing once
// the tool is gone. The slider and stepper connect with the tool as context, so they capture this
// directly.
void LXCCPolishComparisonTool::populateRecordingCard(QWidget *card) {
    QPointer<LXCCPolishComparisonTool> self(this);
    LXCCAddLabel(card, QStringLiteral("统一录音与原始转写"), {18, 14, 300, 18}, 13.5, QFont::DemiBold,
                 LXCCPrimaryText());
    // Falls back to a fixed name when the provider table gives none for the local B model.
    QString modelName = LXTranscribeModelDisplayName(QStringLiteral("lx-local-b"), LXLocalBModelID1);
    if (modelName.isEmpty())
        modelName = QStringLiteral("本地转写模型 B");
    LXCCAddLabel(card,
                 QStringLiteral("测试转写：%1 · %2；所有润色模块共用同一份文字")
                     .arg(LXCCProviderDisplayName(QStringLiteral("lx-local-b")), modelName),
                 {18, 37, 400, 16}, 11.5, QFont::Normal, LXCCSecondaryText());
    // Kept in messageLabel_ so later messages replace the text in place.
    messageLabel_ = LXCCAddLabel(card, message_.isEmpty() ? kDefaultMessage : message_, {18, 59, 400, 16},
                                 11.5, QFont::Normal, LXCCSecondaryText());

    // Buttons sit in two columns, at x 426 and 558, on rows at y 18 and 54.
    recordButton_ = addButton(card, QStringLiteral("录制"), {426, 18, 120, 30}, true, [self] {
        if (self)
            self->recordAction();
    });
    uploadButton_ = addButton(card, QStringLiteral("上传音频"), {426, 54, 120, 30}, false, [self] {
        if (self)
            self->uploadAudioAction();
    });
    runAllButton_ = addButton(card, QStringLiteral("全部润色"), {558, 18, 120, 30}, false, [self] {
        if (self)
            self->runAllModules();
    });
    startTranscribeButton_ = addButton(card, QStringLiteral("开始转写"), {558, 54, 120, 30}, true, [self] {
        if (self)
            self->startUploadedAudioTranscription();
    });
    // The four buttons stay together at the right, beside the lines that widen with the card.
    for (LXCCActionView *button : {recordButton_, uploadButton_, runAllButton_, startTranscribeButton_})
        LXCCKeepRightMargin(button);
    addSeparator(card, {18, 91.5, 660, 0.5});

    LXCCAddLabel(card, QStringLiteral("整体温度"), {18, 106, 110, 18}, 13, QFont::Medium, LXCCPrimaryText());
    LXCCAddLabel(card, QStringLiteral("仅影响本页全部润色模块（0～1）"), {116, 107, 220, 16}, 11.5,
                 QFont::Normal, LXCCSecondaryText());
    // The slider runs from 0 to 1 with 11 ticks, one per tenth. This matches the stepper's 0 to 10
    // and the field's single decimal.
    temperatureSlider_ = new LXCCTickSlider(card);
    LXCCSetFrame(temperatureSlider_, {348, 104, 216, 20});
    temperatureSlider_->setRange(0, 1, 11);
    temperatureSlider_->setDoubleValue(temperature_);
    LXCCTickSlider *slider = temperatureSlider_;
    // The slider and stepper both feed setTemperatureValue. The stepper's integer is divided by
    // 10, so step 7 gives 0.7.
    connect(slider, &LXCCControl::triggered, this,
            [this, slider] { setTemperatureValue(slider->doubleValue()); });

    temperatureField_ = new LXCCNumberFieldView(card);
    LXCCSetFrame(temperatureField_, {574, 101, 58, 27});
    temperatureField_->textField()->setText(QString::number(temperature_, 'f', 1));
    // The field passes its raw text to temperatureFieldChanged and leaves the parsing to the tool.
    temperatureField_->setCommitHandler([self](const QString &text) {
        if (self)
            self->temperatureFieldChanged(text);
    });

    temperatureStepper_ = new LXCCStepper(card);
    LXCCSetFrame(temperatureStepper_, {638, 101, 20, 27});
    temperatureStepper_->setMinimumValue(0);
    temperatureStepper_->setMaximumValue(10);
    // Rounding temperature times 10 maps 0.7 to step 7; refreshControls repeats the same
    // conversion.
    temperatureStepper_->setIntegerValue(std::lround(temperature_ * 10));
    LXCCStepper *stepper = temperatureStepper_;
    connect(stepper, &LXCCControl::triggered, this,
            [this, stepper] { setTemperatureValue(double(stepper->integerValue()) / 10); });
    addSeparator(card, {18, 139.5, 660, 0.5});

    transcriptView_ = new LXCCResizableTextAreaView(card);
    LXCCSetFrame(transcriptView_, {18, 148, 660, 106});
    transcriptView_->setPlaceholder(QStringLiteral("录音或上传音频后显示原始转写；也可以直接在这里输入文字"));
    // Equal minimum and maximum pin the transcript area at 106 points, the height its frame gives.
    transcriptView_->setMinimumHeight(106);
    transcriptView_->setMaximumHeight(106);
    transcriptView_->setText(transcript_);
    // One handler serves both text changes and the end of editing. The tool sees the transcript
    // while the user types and once more when editing ends.
    const auto edited = [self](const QString &text) {
        if (self)
            self->transcriptEdited(text);
    };
    transcriptView_->setTextChangedHandler(edited);
    transcriptView_->setEditingEndedHandler(edited);
}

// Builds one module's card and stores its status label, run button and output view on the module
// so refreshControls can reach them. Each handler captures the shared module pointer together with
// the guarded tool pointer.
void LXCCPolishComparisonTool::populateModuleCard(QWidget *card,
                                                  const LXCCPolishComparisonModulePointer &module,
                                                  int index) {
    QPointer<LXCCPolishComparisonTool> self(this);
    LXCCAddLabel(card, QStringLiteral("润色模块 %1").arg(index + 1), {18, 14, 250, 18}, 13.5, QFont::DemiBold,
                 LXCCPrimaryText());
    // An empty status shows the waiting text. The label uses the accent colour while the module
    // runs and the secondary colour otherwise.
    module->statusLabel = LXCCAddLabel(
        card, module->statusText.isEmpty() ? QStringLiteral("等待润色") : module->statusText,
        {358, 15, 260, 17}, 11.5, QFont::Normal, module->running ? LXCCAccentText() : LXCCSecondaryText());
    module->statusLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The remove button exists only while more than one module is present, so the last module's
    // card has none.
    if (modules_.size() > 1) {
        LXCCActionView *remove = addButton(card, QString(), {640, 8, 38, 32}, false, [self, module] {
            if (self)
                self->removeModule(module);
        });
        remove->setAccessoryKind(LXCCActionAccessoryCross);
        remove->setFillColor(LXCCColor::fixed(Qt::transparent));
        remove->setBorderColor(LXCCColor::fixed(Qt::transparent));
        remove->setShowsInteractionBorder(true);
        remove->setTextColor(LXCCRedText());
        remove->setInteractionColor(LXCCRed());
        // Enabled from the running flag when the card is built; refreshControls does not touch
        // this button.
        remove->setEnabled(!module->running);
        remove->setToolTip(QStringLiteral("删除这个润色模块"));
        remove->setAccessibleName(QStringLiteral("删除这个润色模块"));
    }
    addSeparator(card, {18, 47.5, 660, 0.5});

    LXCCAddLabel(card, QStringLiteral("润色渠道"), {18, 64, 180, 18}, 13, QFont::Medium, LXCCPrimaryText());
    // The provider select lists display names, so chooseProvider receives a title rather than an
    // identifier.
    LXCCSelectView *providerSelect = addSelect(card, {250, 57, 428, 31}, LXCCPolishComparisonProviderTitles(),
                                               LXCCProviderDisplayName(module->provider));
    addSeparator(card, {18, 97.5, 660, 0.5});

    LXCCAddLabel(card, QStringLiteral("润色模型"), {18, 114, 180, 18}, 13, QFont::Medium, LXCCPrimaryText());
    const QStringList models = modelOptions(module->provider);
    // Held in a QPointer because the provider handler below refers to it and must skip it once it
    // is gone.
    QPointer<LXCCSelectView> modelSelect = addSelect(card, {250, 107, 428, 31}, models, module->model);
    modelSelect->setSelectionHandler([self, module](const QString &title) {
        if (self)
            self->chooseModel(module, title);
    });
    // Installed after the model select so it can update that select. After chooseProvider sets
    // module->provider and module->model, the option list and the current choice are rebuilt from
    // them.
    providerSelect->setSelectionHandler([self, module, modelSelect](const QString &title) {
        if (!self)
            return;
        self->chooseProvider(module, title);
        if (modelSelect) {
            modelSelect->setOptions(modelOptions(module->provider));
            modelSelect->setText(module->model);
        }
    });
    addSeparator(card, {18, 147.5, 660, 0.5});

    LXCCAddLabel(card, QStringLiteral("润色风格"), {18, 164, 180, 18}, 13, QFont::Medium, LXCCPrimaryText());
    LXCCSelectView *styleSelect = addSelect(card, {250, 157, 428, 31}, LXCCPolishComparisonStyleTitles(),
                                            LXCCPolishComparisonStyleTitle(module->styleIdentifier));
    styleSelect->setSelectionHandler([self, module](const QString &title) {
        if (self)
            self->chooseStyle(module, title);
    });
    addSeparator(card, {18, 197.5, 660, 0.5});

    // Stored on the module so refreshControls can update its title, enabled state and spinner.
    module->runButton = addButton(card, QStringLiteral("润色"), {558, 207, 120, 30}, true, [self, module] {
        if (self)
            self->runModule(module);
    });
    LXCCAddLabel(card, QStringLiteral("润色结果"), {18, 214, 180, 18}, 12, QFont::Medium,
                 LXCCSecondaryText());
    module->outputView = new LXCCResizableTextAreaView(card);
    LXCCSetFrame(module->outputView, {18, 248, 660, 150});
    module->outputView->setPlaceholder(QStringLiteral("点击“润色”后，结果会显示在这里"));
    module->outputView->setMinimumHeight(150);
    module->outputView->setMaximumHeight(150);
    module->outputView->setText(module->outputText);
    // The result is read-only; its text changes only through module->outputText during a refresh.
    module->outputView->textView()->setReadOnly(true);
}

// Writes the tool's state into whichever controls exist, checking each for null first because a
// card may not be built. It only sets values and never creates controls, so it can run any number
// of times.
void LXCCPolishComparisonTool::refreshControls() {
    const bool recording = audio_.recording();
    const bool hasTranscript = !transcript_.isEmpty();
    if (messageLabel_)
        messageLabel_->setText(message_.isEmpty() ? kDefaultMessage : message_);
    // A focused transcript area is not overwritten, so a refresh while the user types keeps the
    // input. Otherwise the text is set only when it differs.
    if (transcriptView_ && !transcriptView_->isFocused() && transcriptView_->text() != transcript_)
        transcriptView_->setText(transcript_);
    // The title is chosen in this order: recording, then an existing transcript, then neither. The
    // button is disabled, and shows a spinner, only while transcribing.
    if (recordButton_) {
        setTitleAndState(recordButton_,
                         recording       ? QStringLiteral("停止并转写")
                         : hasTranscript ? QStringLiteral("重新录音")
                                         : QStringLiteral("开始录音"),
                         !transcribing_);
        setAccessory(recordButton_, transcribing_);
    }
    // Upload keeps its current title and is enabled only when nothing is recording or
    // transcribing.
    if (uploadButton_)
        setTitleAndState(uploadButton_, uploadButton_->title(), !recording && !transcribing_);
    if (startTranscribeButton_) {
        // The busy title and spinner appear only when the transcription in progress is of an
        // uploaded file.
        const bool transcribingUpload = transcribing_ && audioSourceIsUpload_;
        // Enabling needs an uploaded source with a file in place and nothing else in progress.
        // With audioSourceIsUpload_ false, the button stays disabled whatever the file.
        setTitleAndState(startTranscribeButton_,
                         transcribingUpload ? QStringLiteral("转写中") : QStringLiteral("开始转写"),
                         audioSourceIsUpload_ && !audio_.filePath().isEmpty() && !recording &&
                             !transcribing_);
        setAccessory(startTranscribeButton_, transcribingUpload);
    }
    if (temperatureSlider_)
        temperatureSlider_->setDoubleValue(temperature_);
    if (temperatureStepper_) {
        temperatureStepper_->setIntegerValue(std::lround(temperature_ * 10));
        temperatureStepper_->update();
    }
    // A field being edited keeps its text. Otherwise it shows one decimal, for example 0.7.
    if (temperatureField_ && !temperatureField_->isEditing())
        temperatureField_->textField()->setText(QString::number(temperature_, 'f', 1));

    // anyIdle becomes true when at least one module is not running. With no modules it stays
    // false, and the run-all button is disabled.
    bool anyIdle = false;
    for (const LXCCPolishComparisonModulePointer &module : modules_) {
        anyIdle = anyIdle || !module->running;
        if (module->statusLabel) {
            module->statusLabel->setText(module->statusText.isEmpty() ? QStringLiteral("等待润色")
                                                                      : module->statusText);
            module->statusLabel->setTextColor(module->running ? LXCCAccentText() : LXCCSecondaryText());
        }
        if (module->outputView && module->outputView->text() != module->outputText)
            module->outputView->setText(module->outputText);
        if (module->runButton) {
            // A module can run only with a transcript, a chosen model and no run of its own in
            // progress.
            setTitleAndState(module->runButton,
                             module->running ? QStringLiteral("润色中") : QStringLiteral("润色"),
                             hasTranscript && !module->running && !module->model.isEmpty());
            setAccessory(module->runButton, module->running);
        }
    }
    // With runningCount_ above zero the button takes its other title. It stays enabled while a
    // transcript exists and any module is idle.
    if (runAllButton_)
        setTitleAndState(runAllButton_,
                         runningCount_ > 0 ? QStringLiteral("继续全部运行") : QStringLiteral("全部润色"),
                         hasTranscript && anyIdle);
}
