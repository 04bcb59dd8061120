/*
 * Builds and runs the dictionary page. An entry card adds terms and rules, and a list card is
 * refilled by reloadList from LXCCDictionaryEntries after every change. Edit and delete each open
 * a popover and remember the exact stored text they act on, in editOriginalEntry_ or
 * pendingDeleteEntry_. The matching close method clears that state, so a late save or confirm
 * finds nothing to do. buildInto must run first: layoutForPageSize and reloadList return early
 * until the scroll view and list card exist.
 */
#include "controlcenter/dictionary/LXCCDictionaryPage.h"

#include "controlcenter/dictionary/LXCCDictionaryCountLabel.h"
#include "controlcenter/dictionary/LXCCDictionaryEntries.h"
#include "controlcenter/dictionary/LXCCDictionaryEntryView.h"
#include "controlcenter/dictionary/LXCCDictionaryIconButton.h"
#include "controlcenter/dictionary/LXCCDictionaryPopover.h"
#include "controlcenter/layout/LXCCPageLayouts.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCButtonFeedback.h"
#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCPageParts.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCScrollView.h"
#include "platform/Text.h"

#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>

namespace {

// Object names given to the list card's header, empty message and section headings in reloadList.
const QString headerIdentifier = QStringLiteral("dictionary-collection-title");
const QString emptyIdentifier = QStringLiteral("dictionary-empty-message");
const QString termsIdentifier = QStringLiteral("dictionary-ordinary-section-title");
const QString rulesIdentifier = QStringLiteral("dictionary-correction-section-title");
// The width of both cards at the base page width of 756, that is 756 minus two 30-point margins.
// layoutForPageSize never makes the entry card narrower than this.
constexpr double baseCardWidth = 696;

// A child added to a parent that is already shown stays hidden until show() is called. Labels are
// added after the page is up, in reloadList and in the popovers, so each one is shown here.
LXCCTextLabel *addLabel(QWidget *parent, const QString &text, const QRectF &frame, double size,
                        QFont::Weight weight, const LXCCColor &color) {
    LXCCTextLabel *label = LXCCAddLabel(parent, text, frame, size, weight, color);
    label->show();
    return label;
}

// The popover is parented to the anchor's top-level window rather than to the anchor itself.
LXCCDictionaryPopover *makePopover(QWidget *anchor, double width, double height) {
    return new LXCCDictionaryPopover(QSizeF(width, height), anchor->window());
}

} // namespace

LXCCDictionaryPage::LXCCDictionaryPage(Environment environment, QObject *parent)
    : QObject(parent), environment_(std::move(environment)) {}

// Closes any open popover, since the popovers belong to the window and not to this object.
LXCCDictionaryPage::~LXCCDictionaryPage() {
    closeEditPopover();
    closeDeletePopover();
}

void LXCCDictionaryPage::buildInto(LXCCFlippedView *page) {
    scrollView_ = new LXCCScrollView(page);
    LXCCApplyStandardScrollBehavior(scrollView_, true);
    // The scroll view starts 83 points down, under the page title, and fills the rest of the
    // 614-point page: 614 - 83 = 531.
    LXCCSetFrame(scrollView_, {0, 83, 756, 531});
    documentView_ = new LXCCFlippedView;
    LXCCLayer(documentView_, LXCCColor::fixed(Qt::transparent), 0, LXCCColor(), 0);
    LXCCSetFrame(documentView_, {0, 0, 756, 518});
    scrollView_->setDocumentView(documentView_);

    // The entry card is found again by this object name in layoutForPageSize.
    LXCCRoundedView *entryCard = LXCCMakeCard(documentView_, {30, 0, baseCardWidth, 149});
    entryCard->setObjectName(QStringLiteral("dictionary-entry-card"));
    addLabel(entryCard, QStringLiteral("新增词条"), {18, 15, 160, 18}, 12, QFont::Medium,
             LXCCSecondaryText());
    entryInput_ =
        LXCCMakeInput(entryCard, {}, QStringLiteral("输入一个专有名词、人名或品牌名"), {18, 38, 520, 31});
    addButton_ = LXCCMakeButton(entryCard, QStringLiteral("添加"), {556, 39, 120, 29}, true);
    addButton_->setAllowsPrimaryShadow(false);
    connect(addButton_, &LXCCActionView::triggered, this, [this] { addEntry(); });
    addLabel(entryCard, QStringLiteral("纠错规则"), {18, 80, 160, 18}, 12, QFont::Medium,
             LXCCSecondaryText());
    wrongInput_ = LXCCMakeInput(entryCard, {}, QStringLiteral("错误写法"), {18, 103, 245, 31});
    LXCCTextLabel *arrow =
        addLabel(entryCard, QStringLiteral("→"), {269, 110, 18, 18}, 13, QFont::Normal, LXCCSecondaryText());
    arrow->setObjectName(QStringLiteral("dictionary-entry-arrow"));
    arrow->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    correctInput_ = LXCCMakeInput(entryCard, {}, QStringLiteral("正确写法"), {293, 103, 245, 31});
    addCorrectionButton_ = LXCCMakeButton(entryCard, QStringLiteral("添加纠错"), {556, 104, 120, 29}, true);
    addCorrectionButton_->setAllowsPrimaryShadow(false);
    connect(addCorrectionButton_, &LXCCActionView::triggered, this, [this] { addCorrection(); });

    // The list card starts 14 points below the 149-point entry card; its real height comes from
    // the list layout.
    listCard_ = LXCCMakeCard(documentView_, {30, 163, baseCardWidth, 272});
    reloadList(false);
}

void LXCCDictionaryPage::layoutForPageSize(double width, double height) {
    if (!scrollView_)
        return;
    // The height is clamped at zero for pages shorter than the title area.
    LXCCSetFrame(scrollView_, {0, 83, width, std::max(height - 83, 0.0)});
    // The document follows the viewport's width and keeps its own height, which the list layout
    // sets.
    LXCCSetFrame(documentView_,
                 {0, 0, double(scrollView_->viewport()->width()), double(documentView_->height())});
    // The entry card keeps its buttons at its right edge and shares the rest among the inputs.
    if (auto *entryCard =
            documentView_->findChild<LXCCRoundedView *>(QStringLiteral("dictionary-entry-card"))) {
        // The buttons take the right 140 points, and the entry input ends 18 points before them,
        // so inputs = cardWidth - 176. The rule inputs split that width around the 30-point arrow
        // gap. At 696 this gives 520 and 245 each, the same frames buildInto uses.
        const double cardWidth = std::max(width - 60, baseCardWidth);
        const double inputs = cardWidth - 176;
        const double side = (inputs - 30) / 2;
        LXCCSetFrame(entryCard, {30, 0, cardWidth, 149});
        LXCCSetFrame(entryInput_, {18, 38, inputs, 31});
        LXCCSetFrame(wrongInput_, {18, 103, side, 31});
        LXCCSetFrame(entryCard->findChild<QWidget *>(QStringLiteral("dictionary-entry-arrow")),
                     {18 + side + 6, 110, 18, 18});
        LXCCSetFrame(correctInput_, {18 + side + 30, 103, side, 31});
        LXCCSetFrame(addButton_, {cardWidth - 140, 39, 120, 29});
        LXCCSetFrame(addCorrectionButton_, {cardWidth - 140, 104, 120, 29});
    }
    layoutEntries();
}

// Only direct children of the list card are rows; widgets inside the popovers are not counted.
QList<LXCCDictionaryEntryView *> LXCCDictionaryPage::rows() const {
    if (!listCard_)
        return {};
    return listCard_->findChildren<LXCCDictionaryEntryView *>(Qt::FindDirectChildrenOnly);
}

void LXCCDictionaryPage::reloadList(bool scrollToBottom) {
    if (!listCard_)
        return;
    // A row may be the sender of the action that reloads: it goes after the action ends.
    for (QWidget *old : listCard_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Unparenting at once drops the old widgets from findChildren, so rows() and the layout
        // see only the new ones, while deletion waits for the event loop.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    const QStringList entries = LXCCDictionaryEntries();
    QStringList terms;
    QStringList rules;
    // An entry that splits into wrong and right forms is a rule; any other entry is a term. Stored
    // order is kept within each section.
    for (const QString &entry : entries)
        (LXCCDictionaryCorrectionComponents(entry) ? rules : terms).append(entry);

    // The header counts all entries, terms and rules together.
    auto *header = new LXCCDictionaryCountLabel(entries.size(), listCard_);
    header->setObjectName(headerIdentifier);
    LXCCSetFrame(header, {18, 16, 260, 18});
    header->show();
    if (entries.isEmpty()) {
        addLabel(listCard_, QStringLiteral("还没有词条，先在上方添加一个常用词。"), {18, 52, 360, 18}, 12.5,
                 QFont::Normal, LXCCSecondaryText())
            ->setObjectName(emptyIdentifier);
    }
    const auto addSection = [this](const QString &title, const QString &identifier,
                                   const QStringList &section) {
        if (section.isEmpty())
            return;
        // Both section headings get the same provisional frame; layoutEntries runs after both
        // sections are built.
        addLabel(listCard_, QStringLiteral("%1 · %2").arg(title).arg(section.size()), {18, 52, 360, 16}, 11.5,
                 QFont::Medium, LXCCSecondaryText())
            ->setObjectName(identifier);
        for (const QString &entry : section) {
            auto *row = new LXCCDictionaryEntryView(listCard_);
            row->setCanonicalEntry(entry);
            row->setDisplayTitle(LXCCDictionaryDisplayEntry(entry));
            // Both buttons carry the canonical stored text, not the display title. Edit and delete
            // look it up by exact match.
            row->editButton()->setRepresentedEntry(entry);
            row->deleteButton()->setRepresentedEntry(entry);
            LXCCDictionaryIconButton *edit = row->editButton();
            LXCCDictionaryIconButton *remove = row->deleteButton();
            // Each button is captured by pointer and passed back as sender, so the handler reads
            // the entry from the button that was clicked.
            connect(edit, &QAbstractButton::clicked, this, [this, edit] { editEntry(edit); });
            connect(remove, &QAbstractButton::clicked, this, [this, remove] { deleteEntry(remove); });
            row->show();
        }
    };
    addSection(QStringLiteral("专有词条"), termsIdentifier, terms);
    addSection(QStringLiteral("纠错规则"), rulesIdentifier, rules);
    layoutEntries();
    listCard_->update();

    // The range is set here because the layout may have changed the document height. For example,
    // a 700-point document in a 531-point viewport gives maxY 169, and an old offset of 200 is
    // clamped to 169.
    QScrollBar *bar = scrollView_->verticalScrollBar();
    const int maxY = std::max(documentView_->height() - scrollView_->viewport()->height(), 0);
    bar->setRange(0, maxY);
    bar->setValue(scrollToBottom ? maxY : std::clamp(bar->value(), 0, maxY));
}

void LXCCDictionaryPage::layoutEntries() {
    LXCCLayoutDictionaryEntries({scrollView_.data(), documentView_.data(), listCard_.data()});
}

void LXCCDictionaryPage::addEntry() {
    // Surrounding whitespace is removed before the emptiness check, so a field holding only spaces
    // counts as empty.
    const QString term = platform::trimmed(entryInput_->text());
    if (term.isEmpty()) {
        LXCCShowTemporaryButtonFeedback(addButton_, QStringLiteral("请输入词条"));
        return;
    }
    addStoredEntry(term, addButton_);
    entryInput_->setText(QStringLiteral(""));
}

void LXCCDictionaryPage::addCorrection() {
    const QString wrong = platform::trimmed(wrongInput_->text());
    const QString right = platform::trimmed(correctInput_->text());
    if (wrong.isEmpty() || right.isEmpty()) {
        LXCCShowTemporaryButtonFeedback(addCorrectionButton_, QStringLiteral("请填写完整"));
        return;
    }
    // The rule is stored as wrong form, " -> ", right form, then canonicalized in addStoredEntry.
    addStoredEntry(QStringLiteral("%1 -> %2").arg(wrong, right), addCorrectionButton_);
    wrongInput_->setText(QStringLiteral(""));
    correctInput_->setText(QStringLiteral(""));
}

void LXCCDictionaryPage::addStoredEntry(const QString &entry, QObject *sender) {
    // If canonicalization leaves nothing, the entry is refused with the same feedback as an empty
    // field.
    const QString canonical = LXCCCanonicalDictionaryEntry(entry);
    if (canonical.isEmpty()) {
        LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("请输入词条"));
        return;
    }
    QStringList entries = LXCCDictionaryEntries();
    // A duplicate is not appended, but the list is still saved and the button still reports
    // success.
    if (!entries.contains(canonical))
        entries.append(canonical);
    LXCCSaveDictionaryEntries(entries);
    // The list is reloaded scrolled to the end after an addition.
    reloadList(true);
    LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("已添加"));
}

QWidget *LXCCDictionaryPage::popoverAnchor(LXCCDictionaryIconButton *sender) const {
    // A button inside a row anchors the popover to the whole row; any other button anchors it to
    // itself.
    if (auto *row = qobject_cast<LXCCDictionaryEntryView *>(sender->parentWidget()))
        return row;
    return sender;
}

void LXCCDictionaryPage::editEntry(LXCCDictionaryIconButton *sender) {
    const QString entry = sender ? sender->representedEntry() : QString();
    if (entry.isEmpty())
        return;
    // Closing both popovers first keeps at most one popover open and resets the edit fields that
    // the loop below tests.
    closeEditPopover();
    closeDeletePopover();
    const auto rule = LXCCDictionaryCorrectionComponents(entry);
    // A rule needs two inputs, so its popover is 440 by 226; a term's is 420 by 168. Content keeps
    // 20-point margins, so the inner width is the popover width minus 40.
    const double width = rule ? 440 : 420;
    LXCCDictionaryPopover *popover = makePopover(popoverAnchor(sender), width, rule ? 226 : 168);
    LXCCFlippedView *content = popover->contentView();
    const double inner = width - 40;
    addLabel(content, rule ? QStringLiteral("编辑纠错规则") : QStringLiteral("编辑词条"), {20, 16, inner, 20},
             14, QFont::DemiBold, LXCCPrimaryText());
    if (rule) {
        addLabel(content, QStringLiteral("错误写法"), {20, 48, inner, 16}, 11.5, QFont::Medium,
                 LXCCSecondaryText());
        editWrongInput_ =
            LXCCMakeInput(content, rule->first, QStringLiteral("输入错误写法"), {20, 68, inner, 31});
        addLabel(content, QStringLiteral("正确写法"), {20, 111, inner, 16}, 11.5, QFont::Medium,
                 LXCCSecondaryText());
        editCorrectInput_ =
            LXCCMakeInput(content, rule->second, QStringLiteral("输入正确写法"), {20, 131, inner, 31});
    } else {
        addLabel(content, QStringLiteral("词条"), {20, 48, inner, 16}, 11.5, QFont::Medium,
                 LXCCSecondaryText());
        editPrimaryInput_ = LXCCMakeInput(content, entry, QStringLiteral("输入词条"), {20, 68, inner, 31});
    }
    // The validation label sits under the last input and ends 6 points before the cancel button,
    // which starts 184 from the right edge.
    const double y = rule ? 168 : 105;
    editValidationLabel_ =
        addLabel(content, QStringLiteral(""), {20, y, width - 210, 16}, 11.5, QFont::Normal, LXCCRedText());
    LXCCActionView *cancel =
        LXCCMakeButton(content, QStringLiteral("取消"), {width - 184, y + 19, 76, 29}, false);
    connect(cancel, &LXCCActionView::triggered, this, [this] { closeEditPopover(); });
    LXCCActionView *save =
        LXCCMakeButton(content, QStringLiteral("保存"), {width - 96, y + 19, 76, 29}, true);
    save->setAllowsPrimaryShadow(false);
    connect(save, &LXCCActionView::triggered, this, [this] { saveEdit(); });
    // Only the inputs made for this kind of entry are non-null, because closeEditPopover cleared
    // the rest. Return in any of them saves.
    for (LXCCInputView *input :
         {editWrongInput_.data(), editCorrectInput_.data(), editPrimaryInput_.data()}) {
        if (input)
            connect(input->activeField(), &QLineEdit::returnPressed, this, [this] { saveEdit(); });
    }
    editPopover_ = popover;
    editOriginalEntry_ = entry;
    // The popover is recorded before it is shown, so a save or cancel triggered from it finds the
    // state in place.
    popover->showBelow(popoverAnchor(sender));
    (rule ? editWrongInput_ : editPrimaryInput_)->activeField()->setFocus(Qt::PopupFocusReason);
}

void LXCCDictionaryPage::saveEdit() {
    const QString original = editOriginalEntry_;
    // An empty original means no edit is open, for example after closeEditPopover.
    if (original.isEmpty())
        return;
    QString edited;
    // The edit mode is read from which inputs exist: the wrong-form input exists only for a rule.
    if (editWrongInput_) {
        const QString wrong = platform::trimmed(editWrongInput_->text());
        const QString right = platform::trimmed(editCorrectInput_->text());
        if (wrong.isEmpty() || right.isEmpty()) {
            editValidationLabel_->setText(QStringLiteral("请填写完整"));
            return;
        }
        edited = LXCCCanonicalDictionaryEntry(QStringLiteral("%1 -> %2").arg(wrong, right));
    } else {
        // A term is canonicalized without trimming here; whatever canonicalization leaves decides
        // emptiness.
        edited = LXCCCanonicalDictionaryEntry(editPrimaryInput_ ? editPrimaryInput_->text() : QString());
        if (edited.isEmpty()) {
            editValidationLabel_->setText(QStringLiteral("请输入词条"));
            return;
        }
    }
    QStringList entries = LXCCDictionaryEntries();
    const qsizetype at = entries.indexOf(original);
    // The original text is no longer stored, so the popover is closed and the list refreshed.
    if (at < 0) {
        // Another action removed the entry meanwhile: nothing to replace.
        closeEditPopover();
        reloadList(false);
        return;
    }
    const qsizetype existing = entries.indexOf(edited);
    // A match at the edited entry's own index is allowed, so saving without changes succeeds. A
    // match elsewhere is refused and the popover stays open with the text as typed.
    if (existing >= 0 && existing != at) {
        editValidationLabel_->setText(QStringLiteral("词条已存在"));
        return;
    }
    // The entry is replaced in place, so its position in the stored order is kept.
    entries[at] = edited;
    LXCCSaveDictionaryEntries(entries);
    closeEditPopover();
    reloadList(false);
}

void LXCCDictionaryPage::closeEditPopover() {
    // Closing is guarded because the QPointer is null once the popover is gone.
    if (editPopover_)
        editPopover_->close();
    editPopover_ = nullptr;
    // Clearing every edit field makes a later saveEdit return early, and it lets editEntry tell
    // which inputs belong to the next popover.
    editOriginalEntry_.clear();
    editPrimaryInput_ = nullptr;
    editWrongInput_ = nullptr;
    editCorrectInput_ = nullptr;
    editValidationLabel_ = nullptr;
}

void LXCCDictionaryPage::deleteEntry(LXCCDictionaryIconButton *sender) {
    const QString entry = sender ? sender->representedEntry() : QString();
    if (entry.isEmpty())
        return;
    closeDeletePopover();
    closeEditPopover();
    LXCCDictionaryPopover *popover = makePopover(popoverAnchor(sender), 350, 136);
    LXCCFlippedView *content = popover->contentView();
    addLabel(content, QStringLiteral("删除这个词条？"), {20, 16, 310, 20}, 14, QFont::DemiBold,
             LXCCPrimaryText());
    const QString display = LXCCDictionaryDisplayEntry(entry);
    // The tooltip carries the same display text as the label.
    addLabel(content, display, {20, 47, 310, 18}, 12, QFont::Normal, LXCCSecondaryText())
        ->setToolTip(display);
    LXCCActionView *cancel = LXCCMakeButton(content, QStringLiteral("取消"), {166, 88, 76, 29}, false);
    connect(cancel, &LXCCActionView::triggered, this, [this] { closeDeletePopover(); });
    LXCCActionView *confirm = LXCCMakeButton(content, QStringLiteral("删除"), {254, 88, 76, 29}, true);
    confirm->setFillColor(LXCCRed());
    confirm->setTextColor(LXCCRedTitleText());
    confirm->setAllowsPrimaryShadow(false);
    connect(confirm, &LXCCActionView::triggered, this, [this] { confirmDeletion(); });
    deletePopover_ = popover;
    pendingDeleteEntry_ = entry;
    popover->showBelow(popoverAnchor(sender));
}

void LXCCDictionaryPage::confirmDeletion() {
    const QString entry = pendingDeleteEntry_;
    // An empty pending entry means the delete popover was closed or never opened.
    if (entry.isEmpty())
        return;
    QStringList entries = LXCCDictionaryEntries();
    // removeAll matches the exact stored text; if the entry is already gone, the unchanged list is
    // saved again.
    entries.removeAll(entry);
    LXCCSaveDictionaryEntries(entries);
    closeDeletePopover();
    reloadList(false);
}

void LXCCDictionaryPage::closeDeletePopover() {
    if (deletePopover_)
        deletePopover_->close();
    deletePopover_ = nullptr;
    pendingDeleteEntry_.clear();
}

void LXCCDictionaryPage::clearEntries(QObject *sender) {
    const qsizetype count = LXCCDictionaryEntries().size();
    // With nothing stored, no confirmation is shown, only button feedback.
    if (count == 0) {
        LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("暂无词条"));
        return;
    }
    LXCCAlert *alert = LXCCDestructiveConfirmationAlert(
        QStringLiteral("清空个人词典？"),
        QStringLiteral("将永久删除 %1 条已收录词汇与纠错规则，删除后无法恢复。").arg(count),
        QStringLiteral("清空"));
    // Guarded pointers are used because the page or the button may be destroyed before the sheet
    // is answered. The callback then does nothing for a missing page and passes a null feedback
    // target.
    QPointer<QObject> feedbackTarget = sender;
    QPointer<LXCCDictionaryPage> page = this;
    alert->beginSheetModalForWindow(
        environment_.window ? environment_.window() : nullptr, [page, feedbackTarget](int response) {
            // Only the first, destructive button empties the dictionary; any other response leaves
            // it untouched.
            if (!page || response != LXCCAlertFirstButtonReturn)
                return;
            LXCCSaveDictionaryEntries({});
            page->reloadList(false);
            LXCCShowTemporaryButtonFeedback(feedbackTarget, QStringLiteral("已清空"));
        });
}
