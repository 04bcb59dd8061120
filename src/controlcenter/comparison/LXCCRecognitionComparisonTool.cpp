/*
 * Builds and drives the recognition comparison, in which one shared test recording is sent, one
 * provider at a time, through the operations' runRecognitionComparison. That operation reports
 * progress per variant and then a result list. Cards are built by populateAudioCard and
 * addProviderSection. Their labels and buttons are kept in per-provider maps keyed by the provider
 * string, and updateLabels and refreshControls rewrite them from results_, messages_ and
 * runningProvider_. Callbacks check a QPointer and the running provider, so stale ones are
 * ignored. Starting a new recording clears every provider's results and messages.
 */
#include "controlcenter/comparison/LXCCRecognitionComparisonTool.h"

#include "controlcenter/comparison/LXCCComparisonValues.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCPageParts.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCSeparatorView.h"
#include "kit/LXCCSoundOptionView.h"
#include "platform/Defaults.h"

namespace {

const QString kRecordingPrefix = QStringLiteral("brindlecove-comparison-shared-");
// The message label plus a result label and a seconds label per variant. updateLabels refuses any
// other size, so this holds only while LXRecognitionComparisonVariants yields four entries (1 + 2
// × 4).
constexpr int kLabelsPerProvider = 9;

void addSeparator(QWidget *parent, const QRectF &frame) {
    auto *line = new LXCCSeparatorView(parent);
    LXCCSetFrame(line, frame);
}

// A toggle row bound directly to a boolean default. It starts from the stored value, or false when
// unset, and each trigger flips the value and writes it back. The tool keeps no state for it.
void addHintRow(QWidget *card, const QString &title, const QString &subtitle, const QString &key, double y,
                bool separator) {
    auto *row = new LXCCSoundOptionView(card);
    LXCCSetFrame(row, {0, y, 696, 60});
    row->setTitle(title);
    row->setSubtitle(subtitle);
    row->setDefaultsKey(key);
    row->setStreamingIcon(true);
    row->setDrawsSeparator(separator);
    row->setSelected(platform::Defaults::standard().boolean(key).value_or(false));
    // Connected with the row as context, so the handler ends with the row. The key is read from
    // the row at trigger time rather than captured.
    QObject::connect(row, &LXCCControl::triggered, row, [row] {
        const bool on = !row->selected();
        platform::Defaults::standard().set(row->defaultsKey(), on);
        row->setSelected(on);
    });
}

} // namespace

LXCCRecognitionComparisonTool::LXCCRecognitionComparisonTool(LXCCComparisonAudio &audio,
                                                             LXCCComparisonOperations operations,
                                                             QObject *parent)
    : QObject(parent), audio_(audio), operations_(std::move(operations)) {}

void LXCCRecognitionComparisonTool::populateAudioCard(QWidget *card) {
    LXCCAddLabel(card, QStringLiteral("共享测试音频"), {18, 20, 360, 17}, 13, QFont::Medium,
                 LXCCPrimaryText());
    audioMessageLabel_ =
        LXCCAddLabel(card, QString(), {18, 43, 500, 15}, 11.5, QFont::Normal, LXCCSecondaryText());
    // The title is left empty here; refreshControls sets it along with the enabled state.
    audioButton_ = LXCCMakeButton(card, QString(), {548, 32, 130, 30}, true);
    QPointer<LXCCRecognitionComparisonTool> self(this);
    connect(audioButton_, &LXCCControl::triggered, this, [self] {
        if (self)
            self->audioAction();
    });
    refreshControls();
}

void LXCCRecognitionComparisonTool::addProviderSection(QWidget *document, const QString &title,
                                                       const QString &provider, const QString &sceneKey,
                                                       const QString &dictionaryKey, double y) {
    LXCCAddLabel(document, title, {32, y, 240, 16}, 11.5, QFont::Medium, LXCCSecondaryText());
    // The hint card at y + 26 holds two 60-tall rows, 120 in all. The comparison card follows at y
    // + 158, leaving a 12-point gap.
    QWidget *hints = LXCCMakeCard(document, {30, y + 26, 696, 120});
    addHintRow(hints, QStringLiteral("发送当前场景"),
               QStringLiteral("只提供具体工具或应用名称，不读取页面正文"), sceneKey, 0, true);
    addHintRow(hints, QStringLiteral("发送个人词典"),
               QStringLiteral("仅发送固定预算的词汇与明确纠错，不随词典无限增长"), dictionaryKey, 60, false);
    populateComparisonCard(LXCCMakeCard(document, {30, y + 158, 696, 300}), provider);
}

void LXCCRecognitionComparisonTool::populateComparisonCard(QWidget *card, const QString &provider) {
    LXCCAddLabel(card, QStringLiteral("同音频四模式对比（临时）"), {18, 12, 360, 17}, 13, QFont::Medium,
                 LXCCPrimaryText());
    // labels[0] is the card's message. Each variant then appends its result label and its seconds
    // label, the layout that updateLabels indexes as 1 + 2i and 2 + 2i.
    QList<QPointer<LXCCTextLabel>> labels{
        LXCCAddLabel(card, QString(), {18, 33, 430, 15}, 11.5, QFont::Normal, LXCCSecondaryText())};
    LXCCActionView *send = LXCCMakeButton(card, QString(), {568, 15, 110, 30}, true);
    // The provider travels on the button, and the handler reads it back at trigger time.
    send->setRepresentedObject(provider);
    QPointer<LXCCRecognitionComparisonTool> self(this);
    connect(send, &LXCCControl::triggered, this, [self, send] {
        if (self)
            self->primaryAction(send->representedObject().toString());
    });
    addSeparator(card, {18, 59.5, 660, 0.5});
    const auto &modes = LXRecognitionComparisonVariants();
    for (int i = 0; i < modes.size(); ++i) {
        // Each variant row is 60 tall, starting below the header separator: row 0 at 60, row 1 at
        // 120, and so on.
        const double r = 60.0 * i + 60;
        LXCCAddLabel(card, modes[i].title, {18, r + 12, 360, 17}, 13, QFont::Medium, LXCCPrimaryText());
        labels.append(
            LXCCAddLabel(card, QString(), {18, r + 33, 545, 15}, 11.5, QFont::Normal, LXCCSecondaryText()));
        LXCCTextLabel *seconds =
            LXCCAddLabel(card, QString(), {570, r + 12, 108, 17}, 12, QFont::Medium, LXCCAccentText());
        seconds->setAlignment(Qt::AlignRight | Qt::AlignTop);
        labels.append(seconds);
        // No separator follows the last row. With four variants that row ends at 60 + 4 × 60 =
        // 300, the card's height.
        if (i + 1 < modes.size())
            addSeparator(card, {18, r + 59.5, 660, 0.5});
    }
    // insert replaces any earlier entry for this provider, so the labels and button of the most
    // recently built card are the ones updated.
    resultLabels_.insert(provider, labels);
    primaryButtons_.insert(provider, send);
    updateLabels(provider);
    refreshControls();
}

std::optional<LXRecognitionComparisonResult>
LXCCRecognitionComparisonTool::resultFor(const QString &identifier, const QString &provider) const {
    // Linear search of this provider's results. A provider without results gives an empty list,
    // and so nullopt.
    for (const LXRecognitionComparisonResult &result : results_.value(provider))
        if (result.identifier == identifier)
            return result;
    return std::nullopt;
}

QString LXCCRecognitionComparisonTool::messageFor(const QString &provider) const {
    // A per-provider message wins; otherwise the text depends only on whether shared audio exists.
    const QString message = messages_.value(provider);
    if (!message.isEmpty())
        return message;
    return audio_.filePath().isEmpty()
               ? QStringLiteral("请先在上方录制一份共享测试音频")
               : QStringLiteral("共享测试音频已就绪；可发送到该模型，也可切换到其他模型");
}

void LXCCRecognitionComparisonTool::updateLabels(const QString &provider, const QString &activeIdentifier,
                                                 int index, int total) {
    const QList<QPointer<LXCCTextLabel>> labels = resultLabels_.value(provider);
    // A provider whose card has not been built, or holds a different label count, is left alone.
    if (labels.size() != kLabelsPerProvider)
        return;
    if (labels[0])
        labels[0]->setText(messageFor(provider));
    const auto &modes = LXRecognitionComparisonVariants();
    for (int i = 0; i < modes.size(); ++i) {
        LXCCTextLabel *resultLabel = labels[1 + 2 * i];
        LXCCTextLabel *secondsLabel = labels[2 + 2 * i];
        if (!resultLabel || !secondsLabel)
            continue;
        // The variant under test shows progress in place of any earlier result. run first passes
        // the identifier "none" with 1 of 4, before the operation reports anything.
        if (modes[i].identifier == activeIdentifier) {
            resultLabel->setText(QStringLiteral("正在测试（%1/%2）…").arg(index).arg(total));
            resultLabel->setTextColor(LXCCSecondaryText());
            secondsLabel->setText(QStringLiteral("…"));
            secondsLabel->setTextColor(LXCCAccentText());
            continue;
        }
        const std::optional<LXRecognitionComparisonResult> result = resultFor(modes[i].identifier, provider);
        const QString error = result ? result->error : QString();
        const QString transcript = result ? result->transcript : QString();
        // Error text takes precedence over a transcript; with neither, the row reads as untested.
        QString text = !error.isEmpty()        ? error
                       : !transcript.isEmpty() ? transcript
                                               : QStringLiteral("尚未测试");
        // Line breaks become spaces so each result fits its single-line label. "\r\n" is replaced
        // first so it yields one space rather than two.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        resultLabel->setText(text);
        resultLabel->setTextColor(error.isEmpty() ? LXCCSecondaryText() : LXCCRedText());
        if (result) {
            // Two decimals, so 1.234 shows as "1.23 s". A result carrying an error still shows its
            // time.
            secondsLabel->setText(QStringLiteral("%1 s").arg(result->seconds, 0, 'f', 2));
            secondsLabel->setTextColor(LXCCAccentText());
        } else {
            secondsLabel->setText(QStringLiteral("—"));
            secondsLabel->setTextColor(LXCCTertiaryText());
        }
    }
}

void LXCCRecognitionComparisonTool::updateAllLabels() {
    for (const QString &provider : resultLabels_.keys())
        updateLabels(provider);
}

void LXCCRecognitionComparisonTool::refreshControls() {
    const bool hasAudio = !audio_.filePath().isEmpty();
    const bool recording = audio_.recording();
    if (audioButton_) {
        audioButton_->setTitle(recording  ? QStringLiteral("停止录音")
                               : hasAudio ? QStringLiteral("重新录音")
                                          : QStringLiteral("录制测试音频"));
        // Disabled during a test, so the shared audio cannot be re-recorded mid-run;
        // startRecording checks the same condition.
        audioButton_->setEnabled(!running());
        audioButton_->update();
    }
    if (audioMessageLabel_)
        audioMessageLabel_->setText(audioMessage_.isEmpty()
                                        ? QStringLiteral("只需录制一次；停止后可反复发送给下方任一模型")
                                        : audioMessage_);
    for (auto it = primaryButtons_.cbegin(); it != primaryButtons_.cend(); ++it) {
        LXCCActionView *button = it.value();
        if (!button)
            continue;
        // Titles in priority order: the running provider, then missing audio, then whether this
        // provider already has results.
        const bool isRunning = it.key() == runningProvider_;
        button->setTitle(isRunning                             ? QStringLiteral("测试中")
                         : !hasAudio                           ? QStringLiteral("等待录音")
                         : !results_.value(it.key()).isEmpty() ? QStringLiteral("再发一次")
                                                               : QStringLiteral("发送测试"));
        // Every provider's button is disabled while any one runs, so only one comparison runs at a
        // time.
        button->setEnabled(hasAudio && !recording && !running());
        const int accessory = isRunning ? LXCCActionAccessorySpinner : LXCCActionAccessoryNone;
        // The accessory is set only when it changes.
        if (button->accessoryKind() != accessory)
            button->setAccessoryKind(accessory);
        button->update();
    }
}

void LXCCRecognitionComparisonTool::audioAction() {
    if (audio_.recording())
        stopRecording();
    else
        startRecording();
}

void LXCCRecognitionComparisonTool::startRecording() {
    if (audio_.recording() || running())
        return;
    platform::Error error;
    if (!audio_.startRecording(kRecordingPrefix, &error)) {
        audioMessage_ =
            error.message.isEmpty() ? QStringLiteral("测试录音启动失败，请检查麦克风权限。") : error.message;
        refreshControls();
        return;
    }
    // All providers' results and messages are cleared once recording has started, since they
    // described the previous audio. A failed start keeps them.
    results_.clear();
    messages_.clear();
    audioMessage_ = QStringLiteral("正在录音；说完后点击“停止录音”");
    updateAllLabels();
    refreshControls();
}

void LXCCRecognitionComparisonTool::stopRecording() {
    const std::optional<LXCCComparisonAudio::Stopped> stopped = audio_.stopRecording();
    if (!stopped)
        return;
    // Only a successful stop sets the file path here; the other two cases only report a message.
    if (stopped->seconds < LXCCComparisonMinimumRecordingSeconds) {
        audioMessage_ = QStringLiteral("录音太短，请重新录制至少 0.35 秒");
    } else if (stopped->path.isEmpty()) {
        audioMessage_ = stopped->error && !stopped->error->message.isEmpty()
                            ? stopped->error->message
                            : QStringLiteral("测试录音保存失败。");
    } else {
        audio_.setFilePath(stopped->path);
        audioMessage_ = QStringLiteral("录音已就绪；现在可以选择任一模型发送，也可重复发送");
        updateAllLabels();
    }
    refreshControls();
}

void LXCCRecognitionComparisonTool::primaryAction(const QString &provider) {
    // Requires a provider and shared audio. run checks the audio again, along with recording and
    // running.
    if (!provider.isEmpty() && !audio_.filePath().isEmpty())
        run(provider);
}

void LXCCRecognitionComparisonTool::run(const QString &provider) {
    if (audio_.filePath().isEmpty() || audio_.recording() || running())
        return;
    if (!operations_.runRecognitionComparison) {
        messages_.insert(provider, QStringLiteral("当前版本没有加载转写对比执行器。"));
        updateLabels(provider);
        return;
    }
    runningProvider_ = provider;
    // The provider's old results are dropped first, so if the run fails its button offers a first
    // send again.
    results_.remove(provider);
    // The progress text differs only for the provider key lx-local-b.
    messages_.insert(provider, provider == QStringLiteral("lx-local-b")
                                   ? QStringLiteral("正在顺序执行四种配置；Q5 每次整段提交")
                                   : QStringLiteral("正在顺序执行四种配置；音频按每 100 毫秒实时发送"));
    updateLabels(provider, QStringLiteral("none"), 1, 4);
    refreshControls();

    QPointer<LXCCRecognitionComparisonTool> self(this);
    operations_.runRecognitionComparison(
        provider, audio_.filePath(),
        [self, provider](const QString &identifier, const QString &title, int index, int total) {
            // Progress for a provider that is no longer marked running is ignored.
            if (!self || self->runningProvider_ != provider)
                return;
            self->messages_.insert(provider,
                                   QStringLiteral("正在测试：%1（%2/%3）").arg(title).arg(index).arg(total));
            self->updateLabels(provider, identifier, index, total);
        },
        [self, provider](const QList<LXRecognitionComparisonResult> &results,
                         const std::optional<platform::Error> &error) {
            // The completion counts only for the provider still marked running. Clearing that mark
            // re-enables every provider's button at the refresh below.
            if (!self || self->runningProvider_ != provider)
                return;
            self->runningProvider_.clear();
            if (error) {
                self->messages_.insert(provider, error->message.isEmpty() ? QStringLiteral("测试失败。")
                                                                          : error->message);
            } else {
                self->results_.insert(provider, results);
                // The scene in the message is taken from the first result only; an empty list
                // gives no scene.
                const QString scene = results.isEmpty() ? QString() : results.first().scene;
                self->messages_.insert(provider, scene.isEmpty()
                                                     ? QStringLiteral("测试完成 · 本轮没有可用的具体场景词")
                                                     : QStringLiteral("测试完成 · 本轮场景：%1").arg(scene));
            }
            self->updateLabels(provider);
            self->refreshControls();
        });
}
