// The detail column of the history page: the two texts with their copy or retry actions, the
// timing card, download and delete, and the explanation of the result.
#include "controlcenter/history/LXCCHistoryDetailViews.h"
#include "controlcenter/history/LXCCHistoryDeveloperDiagnostics.h"
#include "controlcenter/history/LXCCHistoryPage.h"
#include "controlcenter/history/LXCCHistoryRecordText.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCIconView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCPageParts.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCPlainText.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCScrollView.h"
#include "kit/LXCCSeparatorView.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/UiFont.h"

#include <QLocale>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The detail document is never shorter than this, so the empty hint and short records still fill a
// full-height pane.
constexpr double kMinimumDocumentHeight = 393;

// Children added to a parent that is already visible stay hidden in Qt until they are shown, so
// place() sets the parent, the frame and visibility together.
template <typename View> View *place(View *view, QWidget *parent, const QRectF &frame) {
    view->setParent(parent);
    LXCCSetFrame(view, frame);
    view->show();
    return view;
}

LXCCTextLabel *label(QWidget *parent, const QString &text, const QRectF &frame, double size,
                     QFont::Weight weight, const LXCCColor &color) {
    return place(LXCCLabel(text, frame, size, weight, color), parent, frame);
}

// A 6×6 swatch with radius 3 draws a dot. It sits 5 points down so it is centred on the 16-point
// label line, with the text 10 points to its right.
void addLegend(QWidget *card, const QString &title, double seconds, const QColor &color, double x, double y,
               double width) {
    auto *swatch = place(new LXCCRoundedView, card, QRectF(x, y + 5, 6, 6));
    swatch->setFillColor(LXCCColor::fixed(color));
    swatch->setRadius(3);
    // Formatted to two decimals, for example "转写: 1.25s". The same text is used as the tooltip in
    // case the label is cut short.
    const QString text = QStringLiteral("%1: %2s").arg(title).arg(seconds, 0, 'f', 2);
    label(card, text, QRectF(x + 10, y, width - 10, 16), 10.8, QFont::Normal, LXCCSecondaryText())
        ->setToolTip(text);
}

} // namespace

// A borderless, transparent text button placed in the detail document. It passes itself as the
// sender, so the action's feedback appears on this button.
LXCCActionView *LXCCHistoryPage::textAction(const QString &title, const QRectF &frame,
                                            std::function<void(QObject *)> action) {
    auto *button = place(new LXCCActionView, detailDocument_, frame);
    button->setTitle(title);
    button->setRadius(5);
    button->setFontSize(12);
    button->setFillColor(LXCCColor::fixed(Qt::transparent));
    button->setBorderColor(LXCCColor::fixed(Qt::transparent));
    button->setTextColor(LXCCAccentText());
    button->setInteractionColor(LXCCHistoryAccent());
    connect(button, &LXCCActionView::triggered, this,
            [button, action = std::move(action)] { action(button); });
    return button;
}

void LXCCHistoryPage::rebuildDetail(const std::optional<LXHistoryRecord> &record) {
    // Old children are hidden and unparented at once, so they vanish and drop out of the next
    // findChildren call, even though deleteLater frees them only in a later event-loop turn.
    for (QWidget *child : detailDocument_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
        child->setParent(nullptr);
    }
    const double width = detailPaneWidth();
    if (!record) {
        buildDetailEmptyState(width);
        return;
    }
    // This flag is recorded for other code. buildTextComparison decides its own layout from the
    // width.
    views_.detailUsesSideBySideLayout = width >= LXCCHistorySideBySideWidth;
    // Each section takes the y where it starts and returns the y below itself, so the sections
    // stack in this order starting 18 points from the top.
    double y = buildTextComparison(*record, width, 18);
    y = buildTimingCard(*record, width, y);
    y = buildFollowUpActions(width, y);
    y = buildResultExplanation(*record, width, y);
    // Adds a 20-point bottom margin and never goes below the minimum height.
    views_.detailIntrinsicHeight = std::max(kMinimumDocumentHeight, y + 20);
    // The scroll position is saved before the resize and set again afterwards, so a rebuild keeps
    // the reader's place. QScrollBar clamps the value to the new range.
    const int scroll = detailScrollView_->verticalScrollBar()->value();
    // The frame is at least as tall as the visible clip area, so the document always fills the
    // viewport.
    LXCCSetFrame(detailDocument_, QRectF(0, 0, width,
                                         std::max(views_.detailIntrinsicHeight,
                                                  LXCCScrollClipSize(detailScrollView_).height())));
    detailScrollView_->verticalScrollBar()->setValue(scroll);
}

void LXCCHistoryPage::buildDetailEmptyState(double width) {
    // The height is the largest of the clip height, 1 and the minimum document height.
    const double height =
        std::max(std::max(LXCCScrollClipSize(detailScrollView_).height(), 1.0), kMinimumDocumentHeight);
    LXCCSetFrame(detailDocument_, QRectF(0, 0, width, height));
    views_.detailIntrinsicHeight = kMinimumDocumentHeight;
    // Centres a 42-point hint vertically. For example, a height of 393 gives y = floor(351/2) =
    // 175. The width never drops below 1.
    LXCCTextLabel *hint = label(detailDocument_, state_.emptyDetailHint(),
                                QRectF(35, std::floor((height - 42) / 2), std::max(1.0, width - 70), 42),
                                12.5, QFont::Normal, LXCCSecondaryText());
    hint->setObjectName(QStringLiteral("history-detail-empty"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
}

double LXCCHistoryPage::buildTextComparison(const LXHistoryRecord &record, double width, double y) {
    const double inner = width - 40;
    // A recovery task for this session turns the copy button into a retry button on the half whose
    // stage failed.
    const std::optional<LXRecoveryTask> task =
        environment_.recovery->taskForSessionIdentifier(record.sessionIdentifier());
    const bool retryPolish = task && task->stage == LXRecoveryStagePolishFailed;
    const bool retryTranscription = task && task->stage == LXRecoveryStageTranscriptionFailed;
    struct Half {
        QString title;
        QString titleTip;
        QString copyTitle;
        std::function<void(QObject *)> copy;
        bool retry;
        QString retryTip;
        QString text;
    };
    LXCCHistoryDataActions *actions = actions_.get();
    // Uses the task's own cause message as the retry tooltip when it has one, and the fallback
    // text otherwise.
    const auto cause = [&](const char *fallback) {
        return task && !task->causeMessage.isEmpty() ? task->causeMessage : QString::fromUtf8(fallback);
    };
    // Index 0 is the final text, which offers a retry after a polish failure. Index 1 is the raw
    // transcript, which offers a retry after a transcription failure.
    const Half halves[2] = {
        {QStringLiteral("优化后的文本："), QStringLiteral("最终插入或复制给用户的文字"),
         QStringLiteral("复制文本"), [actions](QObject *sender) { actions->copySelectedFinal(sender); },
         retryPolish, cause("重新润色现有转写文字"), record.finalText()},
        {QStringLiteral("原始转写文本："), QStringLiteral("语音识别服务返回的原始转写"),
         QStringLiteral("复制原始"), [actions](QObject *sender) { actions->copySelectedRaw(sender); },
         retryTranscription, cause("重新执行转写与润色"), record.rawTranscript()},
    };
    const auto addHeader = [&](const Half &half, const QRectF &titleFrame, const QRectF &buttonFrame) {
        label(detailDocument_, half.title, titleFrame, 11, QFont::DemiBold, LXCCPrimaryText())
            ->setToolTip(half.titleTip);
        if (half.retry) {
            textAction(QStringLiteral("重试"), buttonFrame, [actions](QObject *sender) {
                actions->retrySelectedRecovery(sender);
            })->setToolTip(half.retryTip);
        } else {
            textAction(half.copyTitle, buttonFrame, half.copy);
        }
    };
    // The texts are the record's content: primary text in a solid box, not a placeholder's grey.
    const auto addBox = [&](const Half &half, const QRectF &frame) {
        place(new LXCCHistoryTextBlockView(half.text, LXCCPrimaryText(), LXCCCardColor()), detailDocument_,
              frame);
    };
    // Two columns from 620 points wide. For example, at a width of 700: inner 660, column
    // floor(644/2) = 322, second column at 358. Both boxes take the taller of the two heights so
    // their bottoms line up.
    if (width >= 620) {
        const double column = std::floor((inner - 16) / 2);
        const double x2 = 20 + column + 16;
        const double top = y + 27;
        // The 80-point button is right-aligned in its column. The title is 88 points narrower than
        // the column, which leaves an 8-point gap, and the button sits 4 points higher than the
        // title.
        addHeader(halves[0], QRectF(20, y + 3, column - 88, 16), QRectF(20 + column - 80, y - 1, 80, 23));
        addHeader(halves[1], QRectF(x2, y + 3, column - 88, 16), QRectF(x2 + column - 80, y - 1, 80, 23));
        const double height = std::max(LXCCHistoryTextBlockView::heightForText(halves[0].text, column, 63),
                                       LXCCHistoryTextBlockView::heightForText(halves[1].text, column, 63));
        addBox(halves[0], QRectF(20, top, column, height));
        addBox(halves[1], QRectF(x2, top, column, height));
        return top + height + 20;
    }
    // Narrow layout: the two texts are stacked, each with its button 20 points in from the right
    // edge.
    addHeader(halves[0], QRectF(20, y + 3, 255, 16), QRectF(width - 100, y - 1, 80, 23));
    y += 27;
    const double finalHeight = LXCCHistoryTextBlockView::heightForText(halves[0].text, inner, 63);
    addBox(halves[0], QRectF(20, y, inner, finalHeight));
    y += finalHeight + 18;
    addHeader(halves[1], QRectF(20, y + 3, 275, 16), QRectF(width - 100, y - 1, 80, 23));
    y += 27;
    const double rawHeight = LXCCHistoryTextBlockView::heightForText(halves[1].text, inner, 63);
    addBox(halves[1], QRectF(20, y, inner, rawHeight));
    return y + rawHeight + 20;
}

double LXCCHistoryPage::buildTimingCard(const LXHistoryRecord &record, double width, double y) {
    const double inner = width - 40;
    place(new LXCCSeparatorView, detailDocument_, QRectF(20, y, inner, 0.5));
    y += 17;
    // The card has a fixed height of 152 points; the rows placed inside it are laid out to end
    // before that height.
    auto *card = place(new LXCCRoundedView, detailDocument_, QRectF(20, y, inner, 152));
    card->setObjectName(QStringLiteral("history-processing-card"));
    card->setFillColor(LXCCInsetColor());
    card->setStrokeColor(LXCCBorder());
    card->setStrokeWidth(0.5);
    card->setRadius(9);
    // The usable width is what remains after 14-point padding on each side.
    const double usable = inner - 28;
    label(card, QStringLiteral("性能耗时（处理 %1s）").arg(record.totalSeconds(), 0, 'f', 2),
          QRectF(14, 12, usable, 16), 11, QFont::DemiBold, LXCCSecondaryText());
    place(new LXCCHistoryTimelineView, card, QRectF(14, 41, usable, 6))
        ->setSeconds(record.transcribeSeconds(), record.polishSeconds());
    const struct {
        const char *title;
        double seconds;
        QColor color;
    } legend[] = {{"转写", record.transcribeSeconds(), LXCCHistoryTranscribeColor()},
                  {"润色", record.polishSeconds(), LXCCHistoryPolishColor()},
                  {"录音", record.recordingSeconds(), LXCCHistoryRecordingColor()}};
    double x = 14;
    const QFontMetricsF metrics(platform::uiFont(10.8));
    for (const auto &item : legend) {
        const QString title = QString::fromUtf8(item.title);
        // Each legend width is measured with the label's own 10.8-point font, plus 16 points for
        // the swatch and gap. Items are placed 18 points apart.
        const double itemWidth = std::ceil(metrics.horizontalAdvance(
                                     QStringLiteral("%1: %2s").arg(title).arg(item.seconds, 0, 'f', 2))) +
                                 16;
        addLegend(card, title, item.seconds, item.color, x, 59, itemWidth);
        x += itemWidth + 18;
    }
    QString polish = LXCCHistoryModelWithProvider(record.polishProvider(), record.polishModel(), false);
    const QString style = LXCCHistoryPolishLevelDisplay(record.polishLevel());
    // The polish level is appended only when one exists and polishing was not skipped.
    if (!style.isEmpty() && polish != QStringLiteral("已跳过"))
        polish = QStringLiteral("%1（%2）").arg(polish, style);
    // Formatted in local time with a fixed Chinese locale pattern. An invalid timestamp shows
    // "时间未知" instead.
    const QString finished =
        record.createdAt().isValid()
            ? QLocale(QLocale::Chinese, QLocale::China)
                  .toString(record.createdAt().toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            : QStringLiteral("时间未知");
    const std::pair<const char *, QString> rows[] = {
        {"转写模型",
         LXCCHistoryModelWithProvider(record.transcribeProvider(), record.transcribeModel(), true)},
        {"润色模型", polish},
        {"完成时间", finished}};
    // The rows sit 22 points apart at 86, 108 and 130, so the last one ends at 146, inside the
    // 152-point card.
    double r = 86;
    for (const auto &[caption, value] : rows) {
        label(card, QString::fromUtf8(caption), QRectF(14, r + 1, 62, 15), 10.8, QFont::Normal,
              LXCCSecondaryText());
        label(card, value, QRectF(82, r, usable - 68, 16), 10.8, QFont::Normal, LXCCPrimaryText())
            ->setToolTip(LXCCPlainToolTip(value));
        r += 22;
    }
    return y + 152;
}

double LXCCHistoryPage::buildFollowUpActions(double width, double y) {
    const double inner = width - 40;
    const double top = y + 12;
    // The download button gets half the width minus a 12-point gap, and delete gets the rest. For
    // example, with an inner width of 301: half = 144 and delete is 145 wide.
    const double half = std::floor((inner - 12) / 2);
    auto *download = place(new LXCCActionView, detailDocument_, QRectF(20, top, half, 30));
    download->setTitle(QStringLiteral("下载录音"));
    download->setRadius(9);
    download->setFontSize(13);
    download->setFillColor(LXCCCardColor());
    download->setTextColor(LXCCPrimaryText());
    download->setBorderColor(LXCCBorderStrong());
    download->setAllowsPrimaryShadow(false);
    download->setObjectName(QStringLiteral("history-processing-followup-download"));
    download->setAccessibleName(QStringLiteral("下载本条历史录音"));
    connect(download, &LXCCActionView::triggered, this,
            [this, download] { actions_->downloadSelectedRecording(download); });

    LXCCActionView *remove = LXCCMakeLightweightDestructiveButton(
        detailDocument_, QStringLiteral("删除本条"), QRectF(20 + half + 12, top, inner - half - 12, 30));
    remove->show();
    remove->setObjectName(QStringLiteral("history-processing-followup-delete"));
    remove->setAccessibleName(QStringLiteral("删除本条历史记录，需要确认"));
    connect(remove, &LXCCActionView::triggered, this,
            [this, remove] { actions_->deleteSelectedRecord(remove); });

    LXCCTextLabel *status = label(detailDocument_, QString(), QRectF(20, top + 35, inner, 16), 10.5,
                                  QFont::Normal, LXCCSecondaryText());
    status->setObjectName(QStringLiteral("history-processing-followup-status"));
    // The new label replaces the one from the previous rebuild, so download status always appears
    // under the current buttons.
    actions_->setAudioStatusLabel(status);
    // Returns the 30-point buttons plus a 21-point band for the 16-point status line below them.
    return top + 30 + 21;
}

double LXCCHistoryPage::buildResultExplanation(const LXHistoryRecord &record, double width, double y) {
    const QString message = LXCCHistoryResultMessage(record);
    // With no message, the section adds no space at all.
    if (message.isEmpty())
        return y;
    const bool warning = LXCCHistoryRecordShowsSystemWarning(record);
    y += 10;
    double labelX = 20;
    if (warning) {
        auto *icon = place(new LXCCIconView, detailDocument_, QRectF(20, y + 1, 13, 13));
        icon->setKind(LXCCIconExclamationCircle);
        icon->setIconColor(LXCCRed());
        labelX += 13;
    }
    LXCCTextLabel *heading =
        label(detailDocument_, warning ? QStringLiteral("说明") : QStringLiteral("结果说明"),
              QRectF(labelX + (warning ? 3 : 0), y, 120 - (labelX - 20), 16), 11, QFont::DemiBold,
              warning ? LXCCRedText() : LXCCSecondaryText());
    heading->setAccessibleName(warning ? QStringLiteral("错误说明") : QStringLiteral("结果说明"));
    y += 23;
    const double inner = width - 40;
    const double height = LXCCHistoryTextBlockView::heightForText(message, inner, 84);
    auto *box = place(new LXCCHistoryTextBlockView(message, warning ? LXCCRedText() : LXCCSecondaryText(),
                                                   warning ? LXCCRed().withAlpha(0.045) : LXCCInsetColor()),
                      detailDocument_, QRectF(20, y, inner, height));
    box->setHistoryStrokeColor(warning ? LXCCRed().withAlpha(0.2) : LXCCHistoryListSeparator());
    return y + height;
}

// --- Developer diagnostics ---

double LXCCHistoryPage::detailPaneWidth() const {
    // Clamped to at least 1, so widths derived from it are never zero or negative.
    return std::max(1.0, LXCCScrollClipSize(detailScrollView_).width());
}

void LXCCHistoryPage::rebuildHistoryDeveloperDiagnostics(const LXHistoryRecord &record, double startY) {
    const QVariantMap recordValues = LXCCHistoryDiagnosticRecordValues(record);
    const QVariantMap &diagnostics = record.developerDiagnostics();
    const QVariantMap merged = LXCCMergedHistoryDiagnosticValues(recordValues, diagnostics);
    double y = startY;
    for (const LXCCHistoryDiagnosticGroup &group : LXCCHistoryDiagnosticGroups()) {
        // Each group chooses its source: the merged values, the record's own values only, or the
        // raw developer diagnostics.
        const QVariantMap &values = group.values == LXCCHistoryDiagnosticGroup::Values::Merged ? merged
                                    : group.values == LXCCHistoryDiagnosticGroup::Values::RecordOnly
                                        ? recordValues
                                        : diagnostics;
        y = addHistoryDiagnosticGroup(group.title, group.fields, values, y);
    }
    const double width = detailPaneWidth();
    // The explanation box keeps a usable width in a narrow pane.
    y = buildResultExplanation(record, std::max(240.0, width), y);
    views_.detailIntrinsicHeight = std::max(kMinimumDocumentHeight, y + 20);
    const int scroll = detailScrollView_->verticalScrollBar()->value();
    // Unlike rebuildDetail, the height here is not raised to the clip height.
    LXCCSetFrame(detailDocument_, QRectF(0, 0, width, views_.detailIntrinsicHeight));
    detailScrollView_->verticalScrollBar()->setValue(scroll);
}

double LXCCHistoryPage::addHistoryDiagnosticGroup(const QString &title,
                                                  const QList<std::pair<QString, QString>> &fields,
                                                  const QVariantMap &values, double y) {
    // Rows are never narrower than 200 points, even in a very narrow pane.
    const double rowWidth = std::max(200.0, detailPaneWidth() - 40);
    // A separator is drawn only when the group starts below y = 58, so no separator appears above
    // a group near the very top.
    if (y > 58) {
        place(new LXCCSeparatorView, detailDocument_, QRectF(20, y, rowWidth, 0.5));
        y += 17;
    }
    label(detailDocument_, title, QRectF(20, y, 220, 16), 11, QFont::DemiBold, LXCCSecondaryText());
    y += 25;
    for (const auto &[caption, key] : fields) {
        label(detailDocument_, caption, QRectF(20, y, 145, 15), 10.5, QFont::Normal, LXCCSecondaryText());
        const QString text = LXCCAudioMetricDisplayValue(key, values.value(key));
        // The value column starts at 171 and is rowWidth − 151 wide, so its right edge lines up
        // with the separator at rowWidth + 20.
        LXCCTextLabel *value = label(detailDocument_, text, QRectF(171, y - 1, rowWidth - 151, 16), 10.5,
                                     QFont::Normal, LXCCPrimaryText());
        // The object name carries the field key, so each value label can be found by its key.
        value->setObjectName(QStringLiteral("history-diagnostic-") + key);
        value->setToolTip(text);
        y += 20;
    }
    return y;
}
