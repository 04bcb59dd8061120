#pragma once

#include "controlcenter/dictionary/LXCCDictionaryEntryView.h"
#include "controlcenter/dictionary/LXCCDictionaryIconButton.h"
#include "controlcenter/dictionary/LXCCDictionaryPopover.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCScrollView.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

// The 个人词典 page: an entry card that adds a term or a rule, and a list card with every
// stored entry as a row in two sections, terms and rules. Rows edit and delete through small
// transient popovers opened under them. Every change is written at once through
// LXCCSaveDictionaryEntries, so the next dictation uses it; the list is refilled from the
// stored text after each change. Input the page cannot take is answered in place and keeps
// what was typed. Main thread.
class LXCCDictionaryPage : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // The window the clearing confirmation belongs to.
        std::function<QWidget *()> window;
    };

    explicit LXCCDictionaryPage(Environment environment, QObject *parent = nullptr);
    ~LXCCDictionaryPage() override;

    // Fills the page view (756 x 614, its title already on it) and lists the stored entries.
    void buildInto(LXCCFlippedView *page);
    // Places the scroll view under the title for a page of this size and lays the list out
    // for the width.
    void layoutForPageSize(double width, double height);

    // Refills the list card from the stored text, then scrolls to the end or keeps the
    // offset (clamped to the new height).
    void reloadList(bool scrollToBottom);

    // The actions of the page's controls; `sender` gets the button feedback.
    void addEntry();
    void addCorrection();
    void addStoredEntry(const QString &entry, QObject *sender);
    void editEntry(LXCCDictionaryIconButton *sender);
    void saveEdit();
    void closeEditPopover();
    void deleteEntry(LXCCDictionaryIconButton *sender);
    void confirmDeletion();
    void closeDeletePopover();
    // The settings page's "清空个人词典": asks first, then empties the dictionary.
    void clearEntries(QObject *sender);

    // The page's parts, for the window's layout and for tests.
    LXCCInputView *entryInput() const { return entryInput_; }
    LXCCInputView *wrongInput() const { return wrongInput_; }
    LXCCInputView *correctInput() const { return correctInput_; }
    LXCCActionView *addButton() const { return addButton_; }
    LXCCActionView *addCorrectionButton() const { return addCorrectionButton_; }
    LXCCScrollView *scrollView() const { return scrollView_; }
    LXCCFlippedView *documentView() const { return documentView_; }
    LXCCRoundedView *listCard() const { return listCard_; }
    QList<LXCCDictionaryEntryView *> rows() const;
    LXCCDictionaryPopover *editPopover() const { return editPopover_; }
    QString editOriginalEntry() const { return editOriginalEntry_; }
    LXCCInputView *editPrimaryInput() const { return editPrimaryInput_; }
    LXCCInputView *editWrongInput() const { return editWrongInput_; }
    LXCCInputView *editCorrectInput() const { return editCorrectInput_; }
    LXCCTextLabel *editValidationLabel() const { return editValidationLabel_; }
    LXCCDictionaryPopover *deletePopover() const { return deletePopover_; }
    QString pendingDeleteEntry() const { return pendingDeleteEntry_; }

private:
    void layoutEntries();
    QWidget *popoverAnchor(LXCCDictionaryIconButton *sender) const;

    Environment environment_;
    QPointer<LXCCInputView> entryInput_;
    QPointer<LXCCInputView> wrongInput_;
    QPointer<LXCCInputView> correctInput_;
    QPointer<LXCCActionView> addButton_;
    QPointer<LXCCActionView> addCorrectionButton_;
    QPointer<LXCCScrollView> scrollView_;
    QPointer<LXCCFlippedView> documentView_;
    QPointer<LXCCRoundedView> listCard_;
    QPointer<LXCCDictionaryPopover> editPopover_;
    QString editOriginalEntry_;
    QPointer<LXCCInputView> editPrimaryInput_;
    QPointer<LXCCInputView> editWrongInput_;
    QPointer<LXCCInputView> editCorrectInput_;
    QPointer<LXCCTextLabel> editValidationLabel_;
    QPointer<LXCCDictionaryPopover> deletePopover_;
    QString pendingDeleteEntry_;
};
