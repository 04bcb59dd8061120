/*
 * Builds the polish styles page and routes its choices. Each build reads the stored level, the
 * selected custom id and the style list once. It lays out a right-aligned current-style line and a
 * scroll view whose document holds a one-row preset grid and a custom grid, three cells a row,
 * with the add tile in the cell after the last style. Each card's signals return to the page,
 * which forwards a choice to the controller, opens the editor sheet, or asks before deleting. A
 * saved editor result is upserted into the store and then passed to the application's style
 * actions.
 */
#include "controlcenter/styles/LXCCPolishStylesPage.h"

#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/dictionary/LXCCDictionaryIconButton.h"
#include "controlcenter/styles/LXCCPolishStyleCards.h"
#include "controlcenter/styles/LXCCPolishStyleEditorPanel.h"
#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCScrollView.h"
#include "platform/UiFont.h"
#include "settings/LXCustomPolishStyles.h"
#include "settings/LXPolishPrompts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kPrompt = QStringLiteral("prompt");

// The row pitch is the cell height plus a 12 gap, the same gap the page metrics add between rows,
// so the grid height matches the cells placed in it.
constexpr double cellHeight = 132;
constexpr double rowPitch = 144;
constexpr double columnGap = 12;
constexpr double scrollViewHeight = 531;

struct Preset {
    int level;
    const char *subtitle;
};
// Each level minus one is its cell index, so the three presets fill exactly one row.
const Preset kPresets[] = {
    {1, "轻度清理口语赘词，尽量保持原句表达。"},
    {2, "整理语序与层次，必要时轻度分段。"},
    {3, "强化结构与排版，适合较长或复杂内容。"},
};

// A missing key or a value that is not a string gives an empty string rather than a converted
// value.
QString stringField(const QVariantMap &record, const QString &key) {
    const QVariant value = record.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString(QLatin1String(""));
}

QFont lineFont() {
    return platform::uiFont(11.5, QFont::Medium);
}

// The parent may be nullptr, as for the document view that the scroll view adopts afterwards.
LXCCFlippedView *clearView(QWidget *parent, const QRectF &frame, const QString &identifier) {
    auto *view = new LXCCFlippedView(parent);
    LXCCSetFrame(view, frame);
    LXCCLayer(view, LXCCColor::fixed(Qt::transparent), 0, LXCCColor(), 0);
    view->setObjectName(identifier);
    return view;
}

void addSectionTitle(QWidget *parent, const QString &text, const QRectF &frame) {
    LXCCLabel(text, frame, 11.5, QFont::Medium, LXCCSecondaryText())->setParent(parent);
}

// Three columns: with a width of 224, index 4 lands in column 1 of row 1, at x = 236 and y = 144.
QRectF cellFrame(int index, double cellWidth) {
    return {(index % 3) * (cellWidth + columnGap), (index / 3) * rowPitch, cellWidth, cellHeight};
}

// Two column gaps are shared among three cells and the result is floored: a 696-wide grid gives
// floor(672 / 3) = 224.
double cellWidthFor(const QWidget *grid) {
    return std::floor((grid->width() - 2 * columnGap) / 3);
}

} // namespace

QString LXCCCurrentPolishStyleTitle() {
    const int level = LXStoredPolishStyleLevel();
    if (level == LXPolishStyleCustomLevel) {
        const QString selected = LXSelectedCustomPolishStyleIdentifier();
        // A record with a matching id but no usable name is skipped, so a later record with the
        // same id and a name can still supply the title.
        for (const QVariant &element : LXCustomPolishStyles()) {
            const QVariantMap record = element.toMap();
            if (stringField(record, kId) != selected)
                continue;
            const QString name = stringField(record, kName);
            if (!name.isEmpty())
                return name;
        }
    }
    // The custom level falls through to here when no named match exists, and any level outside 1
    // to 3 shows preset 1's title.
    return LXPresetPolishStyleTitle(level >= 1 && level <= 3 ? level : 1);
}

QString LXCCPolishStylePromptPreview(const QString &prompt) {
    // A null prompt becomes empty. Only line feeds are replaced; carriage returns stay.
    QString preview = prompt.isNull() ? QString(QLatin1String("")) : prompt;
    return preview.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

LXCCPolishStylesPageMetrics LXCCPolishStylesPageMetricsFor(int customStyleCount) {
    LXCCPolishStylesPageMetrics metrics;
    // One extra cell holds the add tile, and a negative count counts as zero. Four styles give 5
    // cells, 2 rows, a grid 2*132+12 = 276 high and content 200+276+18 = 494, under 531, so it
    // does not scroll. Seven styles give 3 rows, 420 and 638, which scrolls with a 638-high
    // document.
    const int cells = std::max(customStyleCount, 0) + 1;
    metrics.rows = std::max(1, (cells + 2) / 3);
    metrics.customGridHeight = metrics.rows * cellHeight + (metrics.rows - 1) * columnGap;
    metrics.contentHeight = 200 + metrics.customGridHeight + 18;
    metrics.documentHeight = std::max(scrollViewHeight, metrics.contentHeight);
    // The half-point margin keeps content that is only marginally taller than the view from
    // turning on scrolling.
    metrics.scrolls = metrics.contentHeight > scrollViewHeight + 0.5;
    return metrics;
}

// --- current-style line ---

LXCCCurrentPolishStyleLine::LXCCCurrentPolishStyleLine(const QString &title, QWidget *parent)
    : QWidget(parent), m_text(QStringLiteral("当前使用：%1").arg(title)), m_title(title) {
    // Clicks pass through to what lies beneath. The accessible name stays the full text even when
    // the drawn text is cut.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(m_text);
}

QString LXCCCurrentPolishStyleLine::shownText() const {
    return QFontMetricsF(lineFont()).elidedText(m_text, Qt::ElideLeft, width());
}

// A worked case: a 10-character title shown as a 6-character cut string (an ellipsis plus 5
// characters) accents 5, so all of the visible tail is coloured as the name.
int LXCCCurrentPolishStyleLine::accentLength() const {
    const QString shown = shownText();
    if (shown == m_text)
        return int(m_title.size());
    // Cut at its start: an ellipsis and the text's end, of which the name is the last part.
    return int(std::min<qsizetype>(m_title.size(), std::max<qsizetype>(shown.size() - 1, 0)));
}

void LXCCCurrentPolishStyleLine::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(lineFont());
    const QFontMetricsF metrics(painter.font());
    const QString shown = shownText();
    const int accent = accentLength();
    const QString plain = shown.left(shown.size() - accent);
    const QString name = shown.right(accent);
    // Starting at the width minus the whole string's advance puts the text's right edge at the
    // widget's right edge; the name is then drawn straight after the plain part's advance.
    double x = width() - metrics.horizontalAdvance(shown);
    const QRectF line(0, 0, width(), height());
    painter.setPen(LXCCSecondaryText().resolved());
    painter.drawText(line.translated(x, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, plain);
    x += metrics.horizontalAdvance(plain);
    painter.setPen(LXCCAccentText().resolved());
    painter.drawText(line.translated(x, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
}

// --- page ---

LXCCPolishStylesPage::LXCCPolishStylesPage(LXControlCenterWindowController &controller)
    : LXControlCenterPage(controller) {}

QWidget *LXCCPolishStylesPage::buildPage() {
    const int level = LXStoredPolishStyleLevel();
    const QString selectedIdentifier = LXSelectedCustomPolishStyleIdentifier();
    const QVariantList styles = LXCustomPolishStyles();

    LXCCFlippedView *page = controller().basePageTitle(QStringLiteral("润色风格"), QString(), false);

    auto *current = new LXCCCurrentPolishStyleLine(LXCCCurrentPolishStyleTitle(), page);
    current->setObjectName(QStringLiteral("polish-style-current-selection"));
    LXCCSetFrame(current, {406, 37, 320, 18});

    const int count = int(styles.size());
    const LXCCPolishStylesPageMetrics metrics = LXCCPolishStylesPageMetricsFor(count);
    auto *scrollView = new LXCCPolishStylesScrollView(page);
    LXCCSetFrame(scrollView, {0, 83, 756, scrollViewHeight});
    // Scroll behaviour follows the metrics, so a list that fits does not scroll.
    LXCCApplyStandardScrollBehavior(scrollView, metrics.scrolls);
    // The document has no parent here; setDocumentView takes it over.
    auto *document = clearView(nullptr, {0, 0, 756, metrics.documentHeight}, QString());
    scrollView->setDocumentView(document);

    addSectionTitle(document, QStringLiteral("预设风格"), {32, 0, 180, 16});
    LXCCFlippedView *presetGrid =
        clearView(document, {30, 20, 696, cellHeight}, QStringLiteral("polish-style-preset-grid"));
    const double presetWidth = cellWidthFor(presetGrid);
    for (const Preset &preset : kPresets) {
        auto *card = new LXCCPolishStylePresetCard(presetGrid);
        LXCCSetFrame(card, cellFrame(preset.level - 1, presetWidth));
        card->setTitleText(LXPresetPolishStyleTitle(preset.level));
        card->setSubtitleText(QString::fromUtf8(preset.subtitle));
        card->setSelected(level == preset.level);
        card->setRepresentedObject(preset.level);
        // Using the card as the connection's context ends the connection when the card is
        // destroyed on the next rebuild.
        QObject::connect(card, &LXCCControl::triggered, card,
                         [this, value = preset.level] { selectPresetPolishStyle(value); });
    }

    addSectionTitle(document,
                    count > 0 ? QStringLiteral("自定义风格 · %1").arg(count) : QStringLiteral("自定义风格"),
                    {32, 180, 220, 16});
    // The grid's top at y 200 is the same 200 that the page metrics add before the grid height.
    LXCCFlippedView *customGrid = clearView(document, {30, 200, 696, metrics.customGridHeight},
                                            QStringLiteral("polish-style-custom-grid"));
    const double customWidth = cellWidthFor(customGrid);
    for (int index = 0; index < count; ++index) {
        const QVariantMap record = styles[index].toMap();
        const QString identifier = stringField(record, kId);
        const QVariant name = record.value(kName);
        auto *card = new LXCCPolishStyleCustomRow(customGrid);
        card->setObjectName(QStringLiteral("polish-style-custom-card"));
        LXCCSetFrame(card, cellFrame(index, customWidth));
        // A name that is not a string falls back to "自定义风格" here, whereas other fields read
        // through stringField become empty.
        card->setNameText(name.typeId() == QMetaType::QString ? name.toString()
                                                              : QStringLiteral("自定义风格"));
        card->setSubtitleText(LXCCPolishStylePromptPreview(stringField(record, kPrompt)));
        // A card is marked selected only at the custom level; an id match alone is not enough.
        card->setSelected(level == LXPolishStyleCustomLevel && identifier == selectedIdentifier);
        card->setRepresentedObject(identifier);
        QObject::connect(card, &LXCCControl::triggered, card,
                         [this, identifier] { selectCustomPolishStyle(identifier); });
        card->editButton()->setRepresentedEntry(identifier);
        QObject::connect(card->editButton(), &QAbstractButton::clicked, card,
                         [this, identifier] { editCustomPolishStyle(identifier); });
        card->deleteButton()->setRepresentedEntry(identifier);
        QObject::connect(card->deleteButton(), &QAbstractButton::clicked, card,
                         [this, identifier] { deleteCustomPolishStyle(identifier); });
    }

    auto *add = new LXCCPolishStyleAddActionView(customGrid);
    // Index count is the cell right after the last style, which is why the metrics add one cell.
    LXCCSetFrame(add, cellFrame(count, customWidth));
    add->setObjectName(QStringLiteral("polish-style-add-action"));
    add->setTitle(QStringLiteral("＋ 添加自定义风格"));
    add->setRadius(LXCCCardCornerRadius);
    add->setFillColor(LXCCCardColor());
    add->setBorderColor(LXCCBorder());
    add->setShowsInteractionBorder(false);
    add->setTextColor(LXCCAccentText());
    add->setInteractionColor(LXCCAccent());
    QObject::connect(add, &LXCCControl::triggered, add, [this] { addCustomPolishStyle(); });
    return page;
}

void LXCCPolishStylesPage::selectPresetPolishStyle(int level) {
    controller().selectPresetPolishStyle(level);
}

void LXCCPolishStylesPage::selectCustomPolishStyle(const QString &styleIdentifier) {
    controller().selectCustomPolishStyle(styleIdentifier);
}

std::optional<QVariantMap>
LXCCPolishStylesPage::customPolishStyleWithIdentifier(const QString &styleIdentifier) {
    for (const QVariant &element : LXCustomPolishStyles()) {
        const QVariantMap record = element.toMap();
        if (stringField(record, kId) == styleIdentifier)
            return record;
    }
    return std::nullopt;
}

void LXCCPolishStylesPage::presentPolishStyleEditorForStyle(const std::optional<QVariantMap> &style) {
    // The completion runs after the sheet ends, so it holds a guarded pointer and skips the
    // application step if the controller is gone by then.
    const QPointer<LXControlCenterWindowController> weakController(&controller());
    // Without a window, the sheet is not shown and this stays nullptr.
    m_editorPanel = LXCCBeginPolishStyleEditorSheet(
        controller().window(), style, [weakController](const LXCCPolishStyleEditorResult &result) {
            // A cancelled sheet changes nothing.
            if (!result.saved)
                return;
            const std::optional<LXCustomPolishStyle> record = LXUpsertCustomPolishStyleWithExamples(
                result.styleIdentifier, result.name, result.prompt, result.examples);
            // The upsert has already written the store; only the hand-off to the application
            // depends on a returned record and a live controller.
            if (!record || !weakController)
                return;
            // Already selected by the store; the application also updates the tray menu and
            // confirms the choice in the capsule.
            if (auto *styles = LXControlCenterCapability<LXControlCenterPolishStyleActions>(
                    weakController->appActionTarget()))
                styles->selectCustomPolishStyle(stringField(*record, kId));
        });
}

void LXCCPolishStylesPage::addCustomPolishStyle() {
    presentPolishStyleEditorForStyle(std::nullopt);
}

void LXCCPolishStylesPage::editCustomPolishStyle(const QString &styleIdentifier) {
    // Ids not found in the store open nothing.
    if (const std::optional<QVariantMap> style = customPolishStyleWithIdentifier(styleIdentifier))
        presentPolishStyleEditorForStyle(style);
}

void LXCCPolishStylesPage::deleteCustomPolishStyle(const QString &styleIdentifier) {
    const std::optional<QVariantMap> style = customPolishStyleWithIdentifier(styleIdentifier);
    if (!style)
        return;
    const QVariant name = style->value(kName);
    // A name that is not a string is shown as "该风格" in the question.
    LXCCAlert *alert = LXCCDestructiveConfirmationAlert(
        QStringLiteral("删除自定义风格？"),
        QStringLiteral("“%1”及其提示词将被删除，删除后无法恢复。")
            .arg(name.typeId() == QMetaType::QString ? name.toString() : QStringLiteral("该风格")),
        QStringLiteral("删除"));
    // Held through a guarded pointer, so it becomes null once the alert is destroyed.
    m_deleteAlert = alert;
    // The page is not touched: the deletion's notification rebuilds it.
    alert->beginSheetModalForWindow(controller().window(), [styleIdentifier](int response) {
        // The closure captures only the id, so answering does not depend on the page still
        // existing.
        if (response == LXCCAlertFirstButtonReturn)
            LXDeleteCustomPolishStyle(styleIdentifier);
    });
}

void LXCCPolishStylesPage::showAddCustomPolishStyleEditor() {
    controller().showPage(LXCCPagePolishStyles);
    // Deferred so that showPage finishes before the sheet opens. Using the controller as context
    // drops the call if the controller is destroyed first.
    QTimer::singleShot(0, &controller(), [this] { addCustomPolishStyle(); });
}

std::unique_ptr<LXControlCenterPage> LXMakePolishStylesPage(LXControlCenterWindowController &controller) {
    return std::make_unique<LXCCPolishStylesPage>(controller);
}

// The panel has no parent and is owned only by the returned pointer.
std::unique_ptr<LXCCPolishStyleEditorPanel> LXCCNewPolishStyleEditorWindowForVisualTesting() {
    return std::make_unique<LXCCPolishStyleEditorPanel>(std::nullopt);
}
