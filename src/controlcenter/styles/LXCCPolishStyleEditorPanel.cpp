/*
 * A dialog for adding or editing a custom polish style: a name field, a prompt area that can grow,
 * and a list of example cards with raw text and expected output, all in a vertical scroll view. A
 * validation line and the Cancel and Save buttons stay fixed at the bottom. The example texts live
 * in m_exampleDrafts. The editor widgets are rebuilt from the drafts on every layout, so each path
 * that lays out again first copies the typed texts back with syncExampleDraftsFromInputs.
 * LXCCBeginPolishStyleEditorSheet opens the panel window-modally, hands result() to its completion
 * when the panel finishes and then deletes it.
 */
#include "controlcenter/styles/LXCCPolishStyleEditorPanel.h"

#include "controlcenter/LXControlCenterWindowController.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCDisabledPrimary.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCHoverButton.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCResizableTextAreaView.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCScrollView.h"
#include "kit/LXCCTextFields.h"
#include "kit/LXCCWindow.h"
#include "platform/UiFont.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// These are the keys of each example map, in the incoming style and in the drafts alike.
const QString kRawText = QStringLiteral("rawText");
const QString kExpectedOutput = QStringLiteral("expectedOutput");

// The form is never narrower than 620, the dialog's own minimum width.
constexpr double minimumFormWidth = 620;
constexpr double exampleCardHeight = 196;
// The pitch is the card height plus a 20-point gap, so example i's card starts at top + 216 × i.
constexpr double examplePitch = 216;
// Each example text area has equal minimum and maximum heights, so it stays 116 high.
constexpr double exampleEditorHeight = 116;

QString orEmpty(const QString &text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// A field of the style record when it is a text; anything else counts as absent.
QString stringField(const QVariantMap &record, const QString &key) {
    // A missing or non-text field gives an empty text. A style without a text "id" therefore opens
    // in add mode.
    const QVariant value = record.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString(QLatin1String(""));
}

// Returns the bottom of the view in its parent's coordinates, which the layout uses to stack items
// below it.
double bottomEdge(const QWidget *view) {
    return view->geometry().y() + view->geometry().height();
}

// Every button is made with autoDefault off, so focusing one never makes it Return's target; only
// Save is the default. The layer draws the base colour with the control radius and no border.
LXCCHoverButton *makeButton(QWidget *parent, const QString &title, double fontSize, QFont::Weight weight,
                            const LXCCColor &base, const LXCCColor &hover, const LXCCColor &pressed,
                            const LXCCColor &titleColor) {
    auto *button = new LXCCHoverButton(title, parent);
    button->setFont(platform::uiFont(fontSize, weight));
    button->setAutoDefault(false);
    LXCCLayer(button, base, LXCCControlCornerRadius, LXCCColor(), 0);
    button->setBaseBackgroundColor(base);
    button->setHoverBackgroundColor(hover);
    button->setPressedBackgroundColor(pressed);
    button->setTitleColor(titleColor);
    return button;
}

LXCCTextLabel *addLabel(QWidget *parent, const QString &text, double fontSize, QFont::Weight weight,
                        const LXCCColor &color) {
    // The label is created with an empty frame; LXCCSetFrame places it later.
    LXCCTextLabel *label = LXCCLabel(text, QRectF(), fontSize, weight, color);
    label->setParent(parent);
    return label;
}

LXCCResizableTextAreaView *makeTextArea(QWidget *parent, const QString &text, const QString &placeholder,
                                        double minimumHeight, double maximumHeight,
                                        QAbstractScrollArea *fallback) {
    auto *area = new LXCCResizableTextAreaView(parent);
    area->setPlaceholder(placeholder);
    area->setText(text);
    area->setMinimumHeight(minimumHeight);
    area->setMaximumHeight(maximumHeight);
    area->scrollView()->setFallbackScrollView(fallback);
    return area;
}

// A fixed transparent colour, used for backgrounds that should not show.
LXCCColor clear() {
    return LXCCColor::fixed(Qt::transparent);
}

} // namespace

// The target is the available height minus 40, capped at 780, and the height only ever grows. With
// 1000 available the target is 780, so a height of 600 becomes 780. With 700 available the target
// is 660. A current height of 800, or no screen height at all, stays as it is.
double LXCCPolishStyleEditorGrownHeight(double currentHeight, std::optional<double> availableScreenHeight) {
    if (!availableScreenHeight)
        return currentHeight;
    const double target = std::min(*availableScreenHeight - 40, 780.0);
    return currentHeight < target ? target : currentHeight;
}

LXCCPolishStyleEditorPanel::LXCCPolishStyleEditorPanel(const std::optional<QVariantMap> &style,
                                                       QWidget *parent)
    : QDialog(parent) {
    setWindowTitle(QString());
    // Cancel and Escape end it, not the title bar; it may be zoomed.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    // The minimum size is 620 × 592 and the initial size 720 × 600; the content view below starts
    // at the same 720 × 600.
    setMinimumSize(620, 592);
    resize(720, 600);
    // An empty identifier marks a new style. It selects the "add" title and comes back unchanged
    // in result().
    m_styleIdentifier = style ? stringField(*style, QStringLiteral("id")) : QString(QLatin1String(""));
    if (style) {
        // Elements of the examples list that are not maps are skipped.
        for (const QVariant &element : style->value(QStringLiteral("examples")).toList()) {
            if (element.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap example = element.toMap();
            const QString raw = stringField(example, kRawText);
            const QString expected = stringField(example, kExpectedOutput);
            // As stored, not trimmed: a half-filled example is dropped.
            if (!raw.isEmpty() && !expected.isEmpty())
                m_exampleDrafts.append({{kRawText, raw}, {kExpectedOutput, expected}});
        }
    }

    m_contentView = new LXCCFlippedView(this);
    m_contentView->setGeometry(0, 0, 720, 600);
    LXCCLayer(m_contentView, LXCCWindowColor(), 0, LXCCColor(), 0);

    m_editorTitleLabel = addLabel(m_contentView,
                                  m_styleIdentifier.isEmpty() ? QStringLiteral("添加自定义风格")
                                                              : QStringLiteral("编辑自定义风格"),
                                  18, QFont::DemiBold, LXCCPrimaryText());
    m_editorSubtitleLabel = addLabel(m_contentView, QStringLiteral("为风格命名，并填写完整的润色提示词。"),
                                     12, QFont::Normal, LXCCSecondaryText());

    // Only the name, prompt, examples and the add button scroll; the title, subtitle and bottom
    // row stay fixed.
    m_examplesScrollView = new LXCCVerticalOnlyScrollView(m_contentView);
    LXCCApplyStandardScrollBehavior(m_examplesScrollView, true);
    // The document view is created without a parent; setDocumentView places it inside the scroll
    // view.
    m_examplesDocumentView = new LXCCFlippedView();
    LXCCLayer(m_examplesDocumentView, clear(), 0, LXCCColor(), 0);
    m_examplesScrollView->setDocumentView(m_examplesDocumentView);

    m_nameCaptionLabel =
        addLabel(m_examplesDocumentView, QStringLiteral("风格名称"), 12, QFont::Medium, LXCCSecondaryText());
    m_nameInput = new LXCCInputView(m_examplesDocumentView);
    m_nameInput->setText(style ? stringField(*style, QStringLiteral("name")) : QString());
    m_nameInput->setPlaceholder(QStringLiteral("输入自定义风格名称"));
    m_nameInput->setAccessibleName(QStringLiteral("风格名称"));
    m_promptCaptionLabel =
        addLabel(m_examplesDocumentView, QStringLiteral("提示词"), 12, QFont::Medium, LXCCSecondaryText());
    m_promptInput = makeTextArea(m_examplesDocumentView,
                                 style ? stringField(*style, QStringLiteral("prompt")) : QString(),
                                 QStringLiteral("输入自定义提示词"), 180, 600, m_examplesScrollView);
    m_promptInput->setAccessibleName(QStringLiteral("提示词"));
    // Handlers stored on child widgets check this weak pointer, so a call after the panel is gone
    // does nothing.
    const QPointer<LXCCPolishStyleEditorPanel> weakPanel(this);
    m_promptInput->setResizeHandler([weakPanel](double height) {
        if (!weakPanel)
            return;
        // The height is stored, then the typed example texts are saved, because the layout that
        // follows rebuilds every example editor.
        weakPanel->m_promptEditorHeight = height;
        weakPanel->syncExampleDraftsFromInputs();
        weakPanel->layoutEditorContent();
    });

    m_addExampleButton =
        makeButton(m_examplesDocumentView, QStringLiteral("添加案例"), 12.5, QFont::Medium, clear(),
                   LXCCAccentTint(), LXCCAccent().withAlpha(0.16), LXCCAccentText());
    connect(m_addExampleButton, &QPushButton::clicked, this, [this] { addExample(); });

    // The label starts empty and is filled only by a failed save.
    m_validationLabel = addLabel(m_contentView, QString(), 11.5, QFont::Normal, LXCCRedText());

    m_cancelButton = makeButton(m_contentView, QStringLiteral("取消"), 13, QFont::Medium, LXCCInsetColor(),
                                LXCCHoverFill(), LXCCPrimaryText().withAlpha(0.16), LXCCPrimaryText());
    // Its inset fill is nearly the panel's own: the border shows where the button is.
    LXCCLayer(m_cancelButton, LXCCInsetColor(), LXCCControlCornerRadius, LXCCBorderStrong(), 1);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelEditor(); });
    const LXCCColor accent = LXCCAccent();
    m_saveButton =
        makeButton(m_contentView, QStringLiteral("保存"), 13, QFont::DemiBold, accent,
                   accent.blended(0.08, Qt::white), accent.blended(0.14, Qt::black), LXCCAccentTitleText());
    m_saveButton->setDisabledBackgroundColor(LXCCDisabledPrimaryFill(accent));
    m_saveButton->setDisabledTitleColor(LXCCDisabledPrimaryTitle(accent));
    // Return saves wherever it is not text (the prompt and the examples take line breaks).
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveEditor(); });
    // Save is enabled only while both the name and the prompt have non-blank text; examples are
    // checked only when saving.
    connect(m_nameInput->plainField(), &QLineEdit::textChanged, this, [this] { updateSaveButton(); });
    m_promptInput->setTextChangedHandler([weakPanel](const QString &) {
        if (weakPanel)
            weakPanel->updateSaveButton();
    });
    updateSaveButton();

    // layoutEditorContent rebuilds the examples again once the name and prompt are placed, so the
    // final card positions come from that pass.
    rebuildExampleEditors();
    layoutEditorContent();
}

// The translucent window colour lies over the window's opaque base, as in the Control Center.
void LXCCPolishStyleEditorPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The base colour is painted here, and the content view's layer, filled with the window
    // colour, covers it.
    painter.fillRect(rect(), LXCCWindow::baseColor(LXCCAppearanceIsDark()));
}

void LXCCPolishStyleEditorPanel::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Returns while the content view does not exist yet. Otherwise the drafts are synced first,
    // because the relayout replaces the example editors.
    if (!m_contentView)
        return;
    m_contentView->setGeometry(rect());
    syncExampleDraftsFromInputs();
    layoutEditorContent();
}

double LXCCPolishStyleEditorPanel::formWidth() const {
    // Returns the width of the scroll view, but never less than the 620 floor.
    return std::max(double(m_examplesScrollView->width()), minimumFormWidth);
}

QVariantList LXCCPolishStyleEditorPanel::exampleDrafts() {
    // The drafts are synced first, so the result includes half-filled examples exactly as typed.
    syncExampleDraftsFromInputs();
    QVariantList drafts;
    for (const QVariantMap &draft : m_exampleDrafts)
        drafts.append(draft);
    return drafts;
}

void LXCCPolishStyleEditorPanel::syncExampleDraftsFromInputs() {
    // Each draft is paired with the editor at the same index, up to the smaller of the two counts.
    for (int i = 0; i < m_exampleEditors.size() && i < m_exampleDrafts.size(); ++i) {
        m_exampleDrafts[i][kRawText] = orEmpty(m_exampleEditors[i].raw->text());
        m_exampleDrafts[i][kExpectedOutput] = orEmpty(m_exampleEditors[i].expected->text());
    }
}

void LXCCPolishStyleEditorPanel::rebuildExampleEditors() {
    for (const ExampleEditor &editor : std::as_const(m_exampleEditors)) {
        // The "×" that asked for this rebuild may still be running its click.
        editor.card->hide();
        editor.card->deleteLater();
    }
    m_exampleEditors.clear();

    const double form = formWidth();
    // The examples start 20 below the prompt, so the prompt must be placed before this runs, as
    // layoutEditorContent does.
    const double top = bottomEdge(m_promptInput) + 20;
    for (int i = 0; i < m_exampleDrafts.size(); ++i) {
        ExampleEditor editor;
        editor.card = new LXCCRoundedView(m_examplesDocumentView);
        editor.card->setFillColor(LXCCCardColor());
        editor.card->setStrokeColor(LXCCBorder());
        editor.card->setStrokeWidth(0.5);
        editor.card->setRadius(9);
        // The card keeps the form's 28-point margin on each side.
        const double cardWidth = form - 56;
        LXCCSetFrame(editor.card, {28, top + examplePitch * i, cardWidth, exampleCardHeight});

        editor.label = addLabel(editor.card, QStringLiteral("案例 %1").arg(i + 1), 12.5, QFont::Medium,
                                LXCCPrimaryText());
        LXCCSetFrame(editor.label, {14, 12, 120, 17});

        editor.deleteButton = makeButton(editor.card, QStringLiteral("×"), 18, QFont::Normal, clear(),
                                         LXCCRed().withAlpha(0.09), LXCCRed().withAlpha(0.15), LXCCRedText());
        editor.deleteButton->setToolTip(QStringLiteral("删除案例"));
        editor.deleteButton->setAccessibleName(QStringLiteral("删除案例 %1").arg(i + 1));
        // The "×" is 30 wide and sits 14 from the card's right edge.
        LXCCSetFrame(editor.deleteButton, {cardWidth - 44, 6, 30, 28});
        // The index is captured by value. Every deletion rebuilds all editors, so the captured
        // indices always match the drafts.
        connect(editor.deleteButton, &QPushButton::clicked, this, [this, i] { deleteExample(i); });

        // Two columns share the card with 14 on the left, 14 between and 14 on the right, so
        // column = floor((cardWidth − 42) / 2). At form 720 the card is 664 wide, each column 311,
        // and the second column starts at 339.
        const double column = std::floor((cardWidth - 42) / 2);
        LXCCSetFrame(
            addLabel(editor.card, QStringLiteral("原始文字"), 11.5, QFont::Medium, LXCCSecondaryText()),
            {14, 42, column, 16});
        LXCCSetFrame(
            addLabel(editor.card, QStringLiteral("期望输出"), 11.5, QFont::Medium, LXCCSecondaryText()),
            {28 + column, 42, column, 16});
        const QVariantMap &draft = m_exampleDrafts[i];
        editor.raw =
            makeTextArea(editor.card, draft.value(kRawText).toString(), QStringLiteral("输入案例的原始文字"),
                         exampleEditorHeight, exampleEditorHeight, m_examplesScrollView);
        editor.raw->setAccessibleName(QStringLiteral("案例 %1 原始文字").arg(i + 1));
        LXCCSetFrame(editor.raw, {14, 64, column, exampleEditorHeight});
        editor.expected = makeTextArea(editor.card, draft.value(kExpectedOutput).toString(),
                                       QStringLiteral("输入希望模型输出的结果"), exampleEditorHeight,
                                       exampleEditorHeight, m_examplesScrollView);
        editor.expected->setAccessibleName(QStringLiteral("案例 %1 期望输出").arg(i + 1));
        LXCCSetFrame(editor.expected, {28 + column, 64, column, exampleEditorHeight});
        editor.card->show();
        m_exampleEditors.append(editor);
    }

    // The add button follows the last card: with two examples it sits at top + 432.
    const double addY = top + examplePitch * m_exampleDrafts.size();
    LXCCSetFrame(m_addExampleButton, {28, addY, form - 56, 34});
    m_addExampleButton->setText(m_exampleDrafts.isEmpty() ? QStringLiteral("添加案例")
                                                          : QStringLiteral("＋ 添加案例"));
    // The scroll view has no frame and no scroll bars: its height is the clip view's, also
    // before it was shown and its viewport placed.
    const double formHeight =
        std::max(double(m_examplesScrollView->height()), bottomEdge(m_addExampleButton) + 16.0);
    LXCCSetFrame(m_examplesDocumentView, {0, 0, form, formHeight});
}

void LXCCPolishStyleEditorPanel::layoutEditorContent() {
    const double w = m_contentView->width();
    const double h = m_contentView->height();
    LXCCSetFrame(m_editorTitleLabel, {28, 24, w - 56, 25});
    LXCCSetFrame(m_editorSubtitleLabel, {28, 53, w - 56, 18});
    // The scroll view runs from 82 down to 76 above the bottom, and is never under 120 high. At a
    // height of 600 it is 442 high, the validation line sits at 532 and the buttons at 552.
    LXCCSetFrame(m_examplesScrollView, {0, 82, w, std::max(h - 158, 120.0)});
    m_examplesScrollView->show();
    const double form = formWidth();
    LXCCSetFrame(m_nameCaptionLabel, {28, 8, 140, 16});
    LXCCSetFrame(m_nameInput, {28, 29, form - 56, 34});
    LXCCSetFrame(m_promptCaptionLabel, {28, 83, 140, 16});
    // The prompt's height is clamped to the same 180 to 600 range its text area was given.
    LXCCSetFrame(m_promptInput, {28, 104, form - 56, std::clamp(m_promptEditorHeight, 180.0, 600.0)});
    // The examples are rebuilt after the prompt is placed, since their top is taken from the
    // prompt's bottom edge.
    rebuildExampleEditors();
    // The validation line leaves room for the two buttons on the right, and is never narrower than
    // 220.
    LXCCSetFrame(m_validationLabel, {28, h - 68, std::max(w - 310, 220.0), 18});
    // The buttons are right-aligned: Save ends 32 from the edge, and Cancel sits 12 to its left.
    LXCCSetFrame(m_cancelButton, {w - 260, h - 48, 108, 32});
    LXCCSetFrame(m_saveButton, {w - 140, h - 48, 108, 32});
}

void LXCCPolishStyleEditorPanel::addExample() {
    // Focus is dropped first, since the layout that follows replaces every example editor.
    LXCCClearWindowFocus(this);
    syncExampleDraftsFromInputs();
    m_exampleDrafts.append(
        {{kRawText, QString(QLatin1String(""))}, {kExpectedOutput, QString(QLatin1String(""))}});
    // Only the first example grows the panel; later ones scroll instead.
    if (m_exampleDrafts.size() == 1) {
        // The panel falls back to the primary screen; with no screen at all the height stays as it
        // is.
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const std::optional<double> available =
            screen ? std::optional<double>(screen->availableGeometry().height()) : std::nullopt;
        const double target = LXCCPolishStyleEditorGrownHeight(frameGeometry().height(), available);
        // The top edge stays; the panel grows downwards.
        if (target > frameGeometry().height())
            resize(width(), height() + int(target - frameGeometry().height()));
    }
    layoutEditorContent();
    const QPointer<LXCCPolishStyleEditorPanel> guard(this);
    // Scrolling waits one event-loop turn, after the new document height has taken effect, so the
    // new example comes into view.
    QTimer::singleShot(0, this, [guard] {
        if (!guard)
            return;
        QScrollBar *bar = guard->m_examplesScrollView->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

void LXCCPolishStyleEditorPanel::deleteExample(int index) {
    LXCCClearWindowFocus(this);
    syncExampleDraftsFromInputs();
    // An out-of-range index is ignored, but only after the typed texts were synced.
    if (index < 0 || index >= m_exampleDrafts.size())
        return;
    m_exampleDrafts.removeAt(index);
    layoutEditorContent();
}

void LXCCPolishStyleEditorPanel::saveEditor() {
    const QString name = m_nameInput->text().trimmed();
    const QString prompt = m_promptInput->text().trimmed();
    syncExampleDraftsFromInputs();
    QString message;
    // The checks run in order (name, then prompt, then the first incomplete example), and only the
    // first failure is reported.
    if (name.isEmpty()) {
        message = QStringLiteral("请输入风格名称。");
    } else if (prompt.isEmpty()) {
        message = QStringLiteral("请输入提示词。");
    } else {
        for (const QVariantMap &draft : std::as_const(m_exampleDrafts)) {
            if (draft.value(kRawText).toString().trimmed().isEmpty() ||
                draft.value(kExpectedOutput).toString().trimmed().isEmpty()) {
                message = QStringLiteral("每个案例都需要填写原始文字和期望输出。");
                break;
            }
        }
    }
    if (message.isEmpty()) {
        // A valid form ends the dialog with the saved code; a failed check leaves it open showing
        // the message.
        done(LXCCPolishStyleEditorSaved);
        return;
    }
    m_validationLabel->setText(message);
    m_validationLabel->setAccessibleName(message);
    // Assistive tools are told that the label's text changed, so the message is announced.
    QAccessibleValueChangeEvent changed(m_validationLabel, message);
    QAccessible::updateAccessibility(&changed);
}

void LXCCPolishStyleEditorPanel::updateSaveButton() {
    m_saveButton->setEnabled(!m_nameInput->text().trimmed().isEmpty() &&
                             !m_promptInput->text().trimmed().isEmpty());
}

void LXCCPolishStyleEditorPanel::cancelEditor() {
    done(LXCCPolishStyleEditorCancelled);
}

// Escape and other rejections go through cancelEditor, so they end with the same cancelled code.
void LXCCPolishStyleEditorPanel::reject() {
    cancelEditor();
}

QVariantList LXCCPolishStyleEditorPanel::savedExamples() {
    syncExampleDraftsFromInputs();
    QVariantList examples;
    for (const QVariantMap &draft : std::as_const(m_exampleDrafts)) {
        // Both sides are trimmed, and an example with either side blank is left out of the result.
        const QString raw = draft.value(kRawText).toString().trimmed();
        const QString expected = draft.value(kExpectedOutput).toString().trimmed();
        if (!raw.isEmpty() && !expected.isEmpty())
            examples.append(QVariantMap{{kRawText, raw}, {kExpectedOutput, expected}});
    }
    return examples;
}

LXCCPolishStyleEditorResult LXCCPolishStyleEditorPanel::result(bool saved) {
    // The name and the prompt are returned as typed, without trimming; the examples come back
    // trimmed.
    return {saved, orEmpty(m_styleIdentifier), orEmpty(m_nameInput->text()), orEmpty(m_promptInput->text()),
            savedExamples()};
}

LXCCPolishStyleEditorPanel *
LXCCBeginPolishStyleEditorSheet(QWidget *window, const std::optional<QVariantMap> &style,
                                std::function<void(const LXCCPolishStyleEditorResult &)> completion) {
    // Without a window no panel is made, and the completion is never called.
    if (!window)
        return nullptr;
    auto *panel = new LXCCPolishStyleEditorPanel(style, window->window());
    // The completion reports saved only for the saved code. The panel is deleted later, after this
    // handler returns.
    QObject::connect(panel, &QDialog::finished, panel, [panel, completion = std::move(completion)](int code) {
        if (completion)
            completion(panel->result(code == LXCCPolishStyleEditorSaved));
        panel->deleteLater();
    });
    // The panel is window-modal, and open returns at once; the result arrives only through
    // finished.
    panel->setWindowModality(Qt::WindowModal);
    panel->open();
    const QPointer<LXCCPolishStyleEditorPanel> guard(panel);
    // The name field gets focus on the next event-loop turn, after the panel has been shown.
    QTimer::singleShot(0, panel, [guard] {
        if (guard)
            guard->nameInput()->activeField()->setFocus(Qt::OtherFocusReason);
    });
    return panel;
}
