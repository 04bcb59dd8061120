#pragma once

#include "classic/LXClassicSettingsStore.h"

#include <QObject>
#include <QStringList>

#include <memory>

class LXTextView;
class LXWindowContentView;
class QLabel;
class QLineEdit;
class QWidget;

// The classic personal-dictionary window: a field that adds one entry, a plain editor that
// holds the whole dictionary one entry a line, an entry count, and "清空列表", "关闭" and
// "保存". Only "保存" writes; it stores the text and prepares it for recognition.
class LXPersonalDictionaryWindowController : public QObject {
    Q_OBJECT
public:
    explicit LXPersonalDictionaryWindowController(std::shared_ptr<LXClassicSettingsStore> store);
    ~LXPersonalDictionaryWindowController() override;

    QWidget *window() const;
    LXWindowContentView *contentView() const { return contentView_.get(); }
    LXTextView *textView() const { return textView_; }
    QLineEdit *entryField() const { return entryField_; }
    QLabel *countLabel() const { return countLabel_; }

    // The lines of a dictionary text that are entries: trimmed, neither blank nor a comment
    // ("#" or "//"), in order, repeats kept.
    static QStringList dictionaryEntries(const QString &text);

    // Shows the text (discarding unsaved edits) and counts it.
    void setDictionaryText(const QString &text);
    QStringList dictionaryLinesFromTextView() const;

    void addEntry();
    void clearDictionary();
    void save();
    void closeWindow();

private:
    void buildUI();
    void updateCountLabel();

    std::shared_ptr<LXClassicSettingsStore> store_;
    std::unique_ptr<LXWindowContentView> contentView_;
    LXTextView *textView_ = nullptr;
    QLineEdit *entryField_ = nullptr;
    QLabel *countLabel_ = nullptr;
};
