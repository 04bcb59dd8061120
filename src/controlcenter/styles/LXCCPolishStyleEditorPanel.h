#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class LXCCFlippedView;
class LXCCHoverButton;
class LXCCInputView;
class LXCCResizableTextAreaView;
class LXCCRoundedView;
class LXCCTextLabel;
class LXCCVerticalOnlyScrollView;

// Return codes of the editor.
constexpr int LXCCPolishStyleEditorSaved = 1;
constexpr int LXCCPolishStyleEditorCancelled = 0;

// What the editor hands back when it ends. The name and the prompt are as typed; the examples
// are trimmed and only complete ones are kept.
struct LXCCPolishStyleEditorResult {
    bool saved = false;
    QString styleIdentifier;
    QString name;
    QString prompt;
    QVariantList examples;
};

// The height the editor grows to when its first example is added: the screen's available
// height less 40, at most 780, when that is more than the current height; no screen (or a
// panel already as high) keeps the height.
double LXCCPolishStyleEditorGrownHeight(double currentHeight, std::optional<double> availableScreenHeight);

// The sheet in which a custom polish style is written or edited: its name, its prompt and any
// number of examples (a raw text with the output expected for it). The examples live as drafts;
// their cards are rebuilt from the drafts at every layout, and everything typed is copied back
// into the drafts before. It checks the input on save and never writes any setting itself.
// Window-modal over its window, never blocking; Escape cancels, Return in the name field saves.
class LXCCPolishStyleEditorPanel : public QDialog {
    Q_OBJECT
public:
    // A style record ("id", "name", "prompt", "examples") or none for a new style.
    explicit LXCCPolishStyleEditorPanel(const std::optional<QVariantMap> &style, QWidget *parent = nullptr);

    QString styleIdentifier() const { return m_styleIdentifier; }
    LXCCInputView *nameInput() const { return m_nameInput; }
    LXCCResizableTextAreaView *promptInput() const { return m_promptInput; }
    LXCCTextLabel *validationLabel() const { return m_validationLabel; }
    LXCCTextLabel *editorTitleLabel() const { return m_editorTitleLabel; }
    LXCCTextLabel *editorSubtitleLabel() const { return m_editorSubtitleLabel; }
    LXCCHoverButton *addExampleButton() const { return m_addExampleButton; }
    LXCCVerticalOnlyScrollView *examplesScrollView() const { return m_examplesScrollView; }
    LXCCFlippedView *examplesDocumentView() const { return m_examplesDocumentView; }
    LXCCHoverButton *cancelButton() const { return m_cancelButton; }
    LXCCHoverButton *saveButton() const { return m_saveButton; }
    double promptEditorHeight() const { return m_promptEditorHeight; }

    // The example cards on show, in order, with their two editors and "×" button.
    struct ExampleEditor {
        LXCCRoundedView *card = nullptr;
        LXCCTextLabel *label = nullptr;
        LXCCHoverButton *deleteButton = nullptr;
        LXCCResizableTextAreaView *raw = nullptr;
        LXCCResizableTextAreaView *expected = nullptr;
    };
    QList<ExampleEditor> exampleEditors() const { return m_exampleEditors; }
    // The drafts ({"rawText", "expectedOutput"}), after copying what was typed into them.
    QVariantList exampleDrafts();

    void syncExampleDraftsFromInputs();
    void rebuildExampleEditors();
    void addExample();
    // Out-of-range indices do nothing.
    void deleteExample(int index);
    void layoutEditorContent();
    // Validates, and ends the sheet with 1 when everything is filled in.
    void saveEditor();
    void cancelEditor();
    QVariantList savedExamples();
    void reject() override;

    // The result as the sheet's completion receives it.
    LXCCPolishStyleEditorResult result(bool saved);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double formWidth() const;
    // Saving needs a name and a prompt: until both hold more than white space, "保存" is off.
    void updateSaveButton();

    QString m_styleIdentifier;
    LXCCInputView *m_nameInput = nullptr;
    LXCCResizableTextAreaView *m_promptInput = nullptr;
    LXCCTextLabel *m_validationLabel = nullptr;
    LXCCTextLabel *m_editorTitleLabel = nullptr;
    LXCCTextLabel *m_editorSubtitleLabel = nullptr;
    LXCCTextLabel *m_nameCaptionLabel = nullptr;
    LXCCTextLabel *m_promptCaptionLabel = nullptr;
    LXCCHoverButton *m_addExampleButton = nullptr;
    LXCCVerticalOnlyScrollView *m_examplesScrollView = nullptr;
    LXCCFlippedView *m_examplesDocumentView = nullptr;
    LXCCFlippedView *m_contentView = nullptr;
    QList<ExampleEditor> m_exampleEditors;
    QList<QVariantMap> m_exampleDrafts;
    double m_promptEditorHeight = 260;
    LXCCHoverButton *m_cancelButton = nullptr;
    LXCCHoverButton *m_saveButton = nullptr;
};

// Opens the editor for the style (or a new one) as a sheet over `window` and returns it;
// nullptr, with nothing shown and the completion never called, without a window. The name
// field takes the focus on the next turn of the event loop. The completion hears the result
// once when the sheet ends; the panel deletes itself afterwards.
LXCCPolishStyleEditorPanel *
LXCCBeginPolishStyleEditorSheet(QWidget *window, const std::optional<QVariantMap> &style,
                                std::function<void(const LXCCPolishStyleEditorResult &)> completion);
