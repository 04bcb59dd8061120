/*
 * Supplies the name checks, the custom-entry menu row and the selector box that picks a model or
 * channel name from a menu. The box holds a read-only or typeable text field, an arrow drawn by a
 * popup button that ignores the mouse, and a transparent button on top that opens the menu.
 * Setting the text or either visible list rebuilds the menu, and the menu is rebuilt again each
 * time it opens. A choice flows through selectModel into setText and then the selection handler.
 * Adding runs the entry sheet and then setCustomModels, the changed handler and selectModel.
 * Deleting runs a confirmation alert and then performConfirmedCustomModelDeletion.
 */
#include "kit/LXCCModelSelectView.h"

#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCCustomEntryPanel.h"
#include "kit/LXCCFormBox.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCHoverButton.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCPopupButton.h"
#include "kit/LXCCTextFields.h"
#include "kit/LXCCTransparentButton.h"
#include "platform/UiFont.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidgetAction>

#include <cmath>

namespace {

// Counted in UTF-16 units, because QString::size is used; it matches the "1–200" range in the
// invalid-name message.
constexpr int maximumNameLength = 200;

// Turns a null QString into an empty, non-null one, so the text field, handlers and accessible
// names never receive null.
QString orEmpty(const QString &text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// Only a null noun falls back to "项目"; an empty but non-null noun leaves the noun out.
QString deleteTooltip(const QString &noun) {
    return QStringLiteral("删除这个自定义%1").arg(noun.isNull() ? QStringLiteral("项目") : noun);
}

} // namespace

// Only the input is trimmed; the match is exact and case-sensitive, so "添加模型 " is reserved but a
// differently cased Latin variant would not be.
bool LXCCModelNameIsReserved(const QString &name) {
    static const QStringList reserved{QStringLiteral("自定义"), QStringLiteral("添加模型"),
                                      QStringLiteral("添加模型…"), QStringLiteral("添加自定义模型"),
                                      QStringLiteral("添加自定义模型…")};
    return reserved.contains(name.trimmed());
}

// Only the exact noun "渠道" selects the channel form; every other noun, including "模型" and empty,
// gets the model wording. The delete label uses the noun itself, while the other texts use the
// kind.
LXCCModelSelectTexts LXCCModelSelectTextsForNoun(const QString &noun) {
    LXCCModelSelectTexts texts;
    texts.channelForm = noun == QStringLiteral("渠道");
    const QString kind = texts.channelForm ? QStringLiteral("渠道") : QStringLiteral("模型");
    texts.addTitle = QStringLiteral("添加自定义%1").arg(kind);
    texts.informativeText = texts.channelForm
                                ? QStringLiteral("输入渠道名称，保存后会加入当前服务的渠道列表。")
                                : QStringLiteral("输入模型名称，保存后会加入当前渠道的模型列表。");
    texts.placeholder =
        texts.channelForm ? QStringLiteral("例如：My Voice Service") : QStringLiteral("例如：my-model-name");
    texts.duplicateMessage = QStringLiteral("这个%1已经在列表中。").arg(kind);
    texts.invalidNameMessage = QStringLiteral("请输入 1–200 个字符的有效%1名称。").arg(kind);
    texts.deleteMessage = QStringLiteral("移除自定义%1？").arg(kind);
    // Left with %1 (the name) and %2 (the kind) unfilled; deleteCustomModel fills them.
    texts.deleteInformativeFormat = QStringLiteral("“%1”将从当前%2列表中移除。需要时可以重新添加。");
    texts.deleteButtonLabel = deleteTooltip(noun);
    return texts;
}

// The duplicate test runs before the emptiness and length tests. For example, " GPT-4 " against a
// taken "gpt-4" trims to "GPT-4", matches ignoring case and yields the duplicate message. Reserved
// labels are refused only in the model form, so a channel may be named "自定义". Acceptance is an
// empty, non-null string.
QString LXCCValidateCustomModelName(const QString &entered, const QStringList &takenNames,
                                    const LXCCModelSelectTexts &texts) {
    const QString name = entered.trimmed();
    for (const QString &taken : takenNames)
        if (name.compare(taken, Qt::CaseInsensitive) == 0)
            return texts.duplicateMessage;
    if (name.isEmpty() || name.size() > maximumNameLength ||
        (!texts.channelForm && LXCCModelNameIsReserved(name)))
        return texts.invalidNameMessage;
    return QString(QLatin1String(""));
}

LXCCModelMenuRowView::LXCCModelMenuRowView(QWidget *parent) : LXCCHoverControl(parent) {
    // Hover tracking needs an action: the row's action is choosing its name.
    connect(this, &LXCCControl::triggered, this, [this] {
        if (m_selectHandler)
            m_selectHandler(orEmpty(m_model));
    });
    // Placed at the right edge by resizeEvent and kept as a QPushButton; updateDeleteTint casts it
    // back to set its title colour.
    auto *button = new LXCCHoverButton(QStringLiteral("×"), this);
    button->setFont(platform::uiFont(15));
    button->setTitleColor(LXCCSecondaryText());
    button->setToolTip(deleteTooltip(QStringLiteral("模型")));
    button->setAccessibleName(deleteTooltip(QStringLiteral("模型")));
    connect(button, &QPushButton::clicked, this, [this] {
        if (m_deleteHandler)
            m_deleteHandler(orEmpty(m_model));
    });
    m_deleteButton = button;
    setFocusPolicy(Qt::StrongFocus);
}

void LXCCModelMenuRowView::resizeEvent(QResizeEvent *event) {
    LXCCHoverControl::resizeEvent(event);
    // A 36-wide strip at the right edge; for example, width 300 gives x 264. qMax keeps x at 0
    // when the row is narrower than 36.
    LXCCSetFrame(m_deleteButton, {qMax(0.0, width() - 36.0), 0, 36, double(height())});
}

// While hovered the row is filled with the accent, so the × switches to the title shade used on
// that fill and back to secondary grey afterwards.
void LXCCModelMenuRowView::updateDeleteTint() {
    static_cast<LXCCHoverButton *>(m_deleteButton)
        ->setTitleColor(hovered() ? LXCCAccentTitleText() : LXCCSecondaryText());
    m_deleteButton->update();
}

void LXCCModelMenuRowView::enterEvent(QEnterEvent *event) {
    LXCCHoverControl::enterEvent(event);
    updateDeleteTint();
}

void LXCCModelMenuRowView::leaveEvent(QEvent *event) {
    LXCCHoverControl::leaveEvent(event);
    updateDeleteTint();
}

// Selection happens on press, not release. Accepting the event keeps it from propagating to the
// parent.
void LXCCModelMenuRowView::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (m_selectHandler)
        m_selectHandler(orEmpty(m_model));
}

void LXCCModelMenuRowView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Keyboard focus highlights the row the same way hovering does.
    const bool highlighted = hovered() || hasFocus();
    if (highlighted)
        painter.fillRect(rect(), LXCCAccent().resolved());
    // Unselected names get leading spaces where the check mark would be, so the names start close
    // to aligned.
    const QString label = (m_selectedModel ? QStringLiteral("✓  %1") : QStringLiteral("    %1")).arg(m_model);
    const QFont font = platform::uiFont(13);
    painter.setFont(font);
    painter.setPen((highlighted ? LXCCAccentTitleText() : LXCCPrimaryText()).resolved());
    const double h = std::ceil(QFontMetricsF(font).height());
    // Starts 10 from the left and reserves 50 on the right for the delete strip, with at least 20
    // wide. Vertically centred and floored: height 26 with a 17-high line gives y = floor(4.5) =
    // 4.
    const QRectF area(10, std::floor((height() - h) / 2), qMax(width() - 50.0, 20.0), h);
    const QString shown = QFontMetricsF(font).elidedText(label, Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// The popup button only draws the box's arrow: it takes no focus and lets mouse events pass
// through to the menu button, which handles clicks.
LXCCModelSelectView::LXCCModelSelectView(QWidget *parent) : LXCCFlippedView(parent) {
    m_arrowPopupButton = new LXCCPopupButton(this);
    m_arrowPopupButton->addItem(QString());
    m_arrowPopupButton->setFocusPolicy(Qt::NoFocus);
    m_arrowPopupButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_arrowPopupButton->setAccessibleName(QString());

    m_textField = new LXCCCenteredTextField(this);
    m_textField->setFont(platform::uiFont(13));
    // Repaints the box on each keystroke.
    connect(m_textField, &QLineEdit::textEdited, this, qOverload<>(&QWidget::update));
    connect(m_textField, &QLineEdit::editingFinished, this, &LXCCModelSelectView::textEditingEnded);

    m_menuButton = new LXCCTransparentButton(this);
    m_menuButton->setAccessibleName(QStringLiteral("选择"));
    connect(m_menuButton, &QAbstractButton::clicked, this, &LXCCModelSelectView::showModelMenu);
    // Runs after all three children exist, because it lays them out; the box starts read-only with
    // the menu button covering it.
    setAllowsDirectEntry(false);
    rebuildModelMenu();
}

// The text field leaves 32 points to the right of its 10-point inset for the arrow. With direct
// entry the menu button covers only the 42-wide arrow strip, so the field can be clicked;
// otherwise it covers the whole box. raise keeps it above the field.
void LXCCModelSelectView::layoutInternalControls() {
    const double w = width();
    const double h = height();
    LXCCSetFrame(m_arrowPopupButton, {0, 0, w, h});
    LXCCSetFrame(m_textField, {10, 0, qMax(w - 42, 20.0), h});
    LXCCSetFrame(m_menuButton,
                 m_allowsDirectEntry ? QRectF(qMax(w - 42, 0.0), 0, 42, h) : QRectF(0, 0, w, h));
    m_menuButton->raise();
}

void LXCCModelSelectView::setAllowsDirectEntry(bool allows) {
    m_allowsDirectEntry = allows;
    m_textField->setReadOnly(!allows);
    m_textField->setFocusPolicy(allows ? Qt::StrongFocus : Qt::NoFocus);
    layoutInternalControls();
    update();
}

QString LXCCModelSelectView::text() const {
    return orEmpty(m_textField->text());
}

// Also names the menu button for accessibility and rebuilds the menu so the check marks follow the
// new value.
void LXCCModelSelectView::setText(const QString &text) {
    m_textField->setText(orEmpty(text));
    m_menuButton->setAccessibleName(orEmpty(text));
    rebuildModelMenu();
    update();
}

void LXCCModelSelectView::setBuiltInModels(const QStringList &models) {
    m_builtInModels = models;
    rebuildModelMenu();
}

// Does not call the custom-models-changed handler; the add and delete paths call it themselves
// after this.
void LXCCModelSelectView::setCustomModels(const QStringList &models) {
    m_customModels = models;
    rebuildModelMenu();
}

// A read-only field also finishes editing, so the handler is called only when typing is allowed.
void LXCCModelSelectView::textEditingEnded() {
    update();
    if (m_allowsDirectEntry && m_selectionHandler)
        m_selectionHandler(orEmpty(m_textField->text()));
}

// The old menu is deleted later, not now, because a rebuild can start inside one of its own
// actions (triggered, then selectModel, then setText), and that menu must outlive the dispatch.
void LXCCModelSelectView::rebuildModelMenu() {
    if (m_modelMenu)
        m_modelMenu->deleteLater();
    auto *menu = new QMenu(this);
    m_modelMenu = menu;
    const QString current = text();
    const LXCCModelSelectTexts texts = LXCCModelSelectTextsForNoun(m_customItemNoun);
    for (const QString &name : m_builtInModels) {
        QAction *item = menu->addAction(name);
        item->setData(name);
        item->setCheckable(true);
        item->setChecked(name == current);
        connect(item, &QAction::triggered, this, [this, item] {
            const QVariant data = item->data();
            // Prefers the stored string data and uses the action text only if the data is not a
            // string.
            selectModel(data.typeId() == QMetaType::QString ? data.toString() : item->text());
        });
    }
    // A separator is added only when there are built-in entries above and custom entries below.
    if (!m_customModels.isEmpty() && !menu->isEmpty())
        menu->addSeparator();
    // Row handlers hold guarded pointers instead of this, because they run from a timer after the
    // menu closes, when the view or menu may already be gone.
    const QPointer<LXCCModelSelectView> guard(this);
    const QPointer<QMenu> menuGuard(menu);
    for (const QString &name : m_customModels) {
        auto *item = new QWidgetAction(menu);
        item->setText(name);
        item->setData(name);
        auto *row = new LXCCModelMenuRowView;
        // Rows are at least 300 wide and 26 high, wider when the box is wider.
        row->resize(int(qMax(double(width()), 300.0)), 26);
        row->setModel(name);
        row->setSelectedModel(name == current);
        // Replaces the row's default "模型" tooltip with one that uses this view's noun.
        row->deleteButton()->setToolTip(deleteTooltip(m_customItemNoun));
        row->deleteButton()->setAccessibleName(deleteTooltip(m_customItemNoun));
        // The menu closes first; the change runs on the next turn so it never rebuilds the
        // menu that is still tracking the click.
        row->setSelectHandler([guard, menuGuard](const QString &model) {
            if (menuGuard)
                menuGuard->close();
            QTimer::singleShot(0, guard, [guard, model] {
                if (guard)
                    guard->selectModel(model);
            });
        });
        row->setDeleteHandler([guard, menuGuard](const QString &model) {
            if (menuGuard)
                menuGuard->close();
            QTimer::singleShot(0, guard, [guard, model] {
                if (guard)
                    guard->deleteCustomModel(model);
            });
        });
        item->setDefaultWidget(row);
        menu->addAction(item);
    }
    // The add entry carries no data, so showModelMenu never places it over the box.
    if (m_showsAddAction) {
        if (!menu->isEmpty())
            menu->addSeparator();
        QAction *add = menu->addAction(texts.addTitle);
        connect(add, &QAction::triggered, this, [this] { promptAddCustomModel(); });
    }
}

// Blank or whitespace-only names are ignored. The text is set before the handler runs, so the
// handler sees the new value through text().
void LXCCModelSelectView::selectModel(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    setText(trimmed);
    if (m_selectionHandler)
        m_selectionHandler(trimmed);
}

void LXCCModelSelectView::showModelMenu() {
    // Ends a direct entry first, which reports the typed value.
    LXCCClearWindowFocus(this);
    // Rebuilt so the entries and check marks reflect the latest text and lists.
    rebuildModelMenu();
    QAction *over = nullptr;
    for (QAction *item : m_modelMenu->actions())
        if (item->data().typeId() == QMetaType::QString && item->data().toString() == text()) {
            over = item;
            break;
        }
    // Placed at the box's lower-left corner; when an entry matches the current value, QMenu
    // positions the menu so that entry sits at that point.
    m_modelMenu->popup(mapToGlobal(QPoint(0, height())), over);
}

LXCCCustomEntryPanel *LXCCModelSelectView::promptAddCustomModel() {
    const LXCCModelSelectTexts texts = LXCCModelSelectTextsForNoun(m_customItemNoun);
    const QPointer<LXCCModelSelectView> guard(this);
    // Taken names include hidden ones, so a custom name can never shadow an alias that is not
    // shown.
    auto validate = [guard, texts](const QString &entered) -> QString {
        if (!guard)
            return {};
        return LXCCValidateCustomModelName(
            entered, guard->m_builtInModels + guard->m_hiddenModels + guard->m_customModels, texts);
    };
    // The list is updated before selectModel, so the rebuilt menu already contains and checks the
    // new name. A cancelled sheet changes nothing.
    auto completion = [guard](bool accepted, const QString &entered) {
        if (!guard || !accepted)
            return;
        const QString name = entered.trimmed();
        guard->setCustomModels(guard->m_customModels + QStringList{name});
        if (guard->m_customModelsChangedHandler)
            guard->m_customModelsChangedHandler(guard->m_customModels);
        guard->selectModel(name);
    };
    // The sheet is attached to the containing window, or to none when the view is its own
    // top-level window.
    return LXCCBeginCustomEntrySheet(window() != this ? window() : nullptr, texts.addTitle,
                                     texts.informativeText, texts.placeholder, validate, completion);
}

// Nothing is asked or removed for an empty name or when the view is its own top-level window.
LXCCAlert *LXCCModelSelectView::deleteCustomModel(const QString &name) {
    if (name.isEmpty() || window() == this)
        return nullptr;
    const LXCCModelSelectTexts texts = LXCCModelSelectTextsForNoun(m_customItemNoun);
    const QString kind = texts.channelForm ? QStringLiteral("渠道") : QStringLiteral("模型");
    LXCCAlert *alert = LXCCDestructiveConfirmationAlert(
        texts.deleteMessage, texts.deleteInformativeFormat.arg(name, kind), QStringLiteral("移除"));
    const QPointer<LXCCModelSelectView> guard(this);
    // Only the first button, "移除", deletes; any other response leaves the list as it is.
    alert->beginSheetModalForWindow(window(), [guard, name](int response) {
        if (response == LXCCAlertFirstButtonReturn && guard)
            guard->performConfirmedCustomModelDeletion(name);
    });
    return alert;
}

// Removes only the first exact, case-sensitive match; unknown names return silently without
// calling either handler.
void LXCCModelSelectView::performConfirmedCustomModelDeletion(const QString &name) {
    const qsizetype index = m_customModels.indexOf(name);
    if (index < 0)
        return;
    QStringList remaining = m_customModels;
    remaining.removeAt(index);
    const bool wasCurrent = name == text();
    setCustomModels(remaining);
    // The new value is the first built-in name, otherwise the first remaining custom name,
    // otherwise empty. For example, with no built-ins and customs [a, b], deleting the current a
    // selects b. setText is used instead of selectModel, because selectModel would refuse the
    // empty value.
    if (wasCurrent) {
        const QString replacement = !m_builtInModels.isEmpty() ? m_builtInModels.first()
                                    : !remaining.isEmpty()     ? remaining.first()
                                                               : QString(QLatin1String(""));
        setText(replacement);
        if (m_selectionHandler)
            m_selectionHandler(replacement);
    }
    if (m_customModelsChangedHandler)
        m_customModelsChangedHandler(m_customModels);
}

QWidget *LXCCModelSelectView::focusTarget() const {
    if (m_allowsDirectEntry)
        return m_textField;
    return m_menuButton;
}

bool LXCCModelSelectView::isFocused() const {
    return m_textField->hasFocus() || m_menuButton->hasFocus();
}

void LXCCModelSelectView::resizeEvent(QResizeEvent *event) {
    LXCCFlippedView::resizeEvent(event);
    layoutInternalControls();
}

// The box shows its focus state when either the field or the menu button holds focus.
void LXCCModelSelectView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    LXCCDrawFormBox(painter, rect(), isFocused());
}
