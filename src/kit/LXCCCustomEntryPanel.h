#pragma once

#include <QDialog>

#include <functional>

class LXCCAlertEntryTextField;
class LXCCHoverButton;
class LXCCTextLabel;

// Return codes of the entry sheet.
constexpr int LXCCEntrySaved = 1;
constexpr int LXCCEntryCancelled = 0;

// The compact one-line entry sheet: a title, a hint line that also shows the owner's
// validation message in red until the next edit, the entry and Cancel and Save. Save (or
// Return) validates and closes with 1 only when the owner accepts; Cancel (or Escape, or
// closing the window) closes with 0 without validating. Window-modal, never blocking.
class LXCCCustomEntryPanel : public QDialog {
    Q_OBJECT
public:
    LXCCCustomEntryPanel(const QString &message, const QString &informativeText, const QString &placeholder,
                         QWidget *parent = nullptr);

    LXCCAlertEntryTextField *entryField() const { return m_entryField; }
    LXCCTextLabel *informationLabel() const { return m_informationLabel; }
    LXCCTextLabel *messageLabel() const { return m_messageLabel; }
    LXCCHoverButton *saveButton() const { return m_saveButton; }
    LXCCHoverButton *cancelButton() const { return m_cancelButton; }
    QString defaultInformativeText() const { return m_defaultInformativeText; }
    bool showingValidationError() const { return m_showingValidationError; }
    // Takes the text as typed; an empty answer accepts.
    void setValidationHandler(std::function<QString(const QString &)> handler) {
        m_validationHandler = std::move(handler);
    }

    void saveEntry();
    void cancelEntry();
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void entryTextEdited();

    LXCCAlertEntryTextField *m_entryField = nullptr;
    LXCCTextLabel *m_messageLabel = nullptr;
    LXCCTextLabel *m_informationLabel = nullptr;
    LXCCHoverButton *m_cancelButton = nullptr;
    LXCCHoverButton *m_saveButton = nullptr;
    QString m_defaultInformativeText;
    bool m_showingValidationError = false;
    std::function<QString(const QString &)> m_validationHandler;
};

// Opens the entry sheet over `window` and returns it (nullptr, with nothing shown and the
// completion never called, when there is no window). The completion hears once whether the
// entry was saved and the text as typed; the sheet deletes itself afterwards.
LXCCCustomEntryPanel *LXCCBeginCustomEntrySheet(QWidget *window, const QString &message,
                                                const QString &informativeText, const QString &placeholder,
                                                std::function<QString(const QString &)> validationHandler,
                                                std::function<void(bool, const QString &)> completion);
