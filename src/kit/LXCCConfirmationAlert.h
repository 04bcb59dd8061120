#pragma once

#include <QDialog>

#include <functional>

class LXCCHoverButton;

// Responses of an alert: its first button, its second, or anything else (closed otherwise).
constexpr int LXCCAlertFirstButtonReturn = 1000;
constexpr int LXCCAlertSecondButtonReturn = 1001;

// A warning alert drawn in the toolkit's look: a warning mark, the bold message, the
// informative text and its buttons in a row at the bottom right, the first at the right end.
// A destructive first button is drawn red. It runs window-modal over its window without
// blocking; without a window it is a window of its own that blocks nothing, placed beside the
// program's other windows. Escape and closing the window answer with the second button.
class LXCCAlert : public QDialog {
    Q_OBJECT
public:
    explicit LXCCAlert(QWidget *parent = nullptr);

    QString messageText() const { return m_messageText; }
    void setMessageText(const QString &text) { m_messageText = text; }
    QString informativeText() const { return m_informativeText; }
    void setInformativeText(const QString &text) { m_informativeText = text; }
    bool hasDestructiveAction() const { return m_destructive; }
    void setHasDestructiveAction(bool destructive) { m_destructive = destructive; }
    void addButtonWithTitle(const QString &title);
    // An informational alert shows an information mark instead of the warning mark.
    bool isInformational() const { return m_informational; }
    void setInformational(bool informational) { m_informational = informational; }
    // A view under the informative text (a progress indicator); the alert takes it.
    QWidget *accessoryView() const { return m_accessoryView; }
    void setAccessoryView(QWidget *view);
    QList<LXCCHoverButton *> buttons() const { return m_buttons; }

    // Shows the alert over `window` (on its own when null) and calls the handler once with the
    // response. An alert
    // whose buttons are all disabled (a progress sheet) is not dismissed by Escape or by
    // closing; its owner ends it with done().
    void beginSheetModalForWindow(QWidget *window, std::function<void(int)> handler);
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutContents();

    QString m_messageText;
    QString m_informativeText;
    bool m_destructive = false;
    bool m_informational = false;
    QWidget *m_accessoryView = nullptr;
    QList<LXCCHoverButton *> m_buttons;
};

// The confirmation shown before anything is deleted: "确认删除？" and "删除后无法恢复。" when
// the texts are null, a red first button (the title, or "删除" when empty) and "取消". The
// caller proceeds only on the first button's response.
LXCCAlert *LXCCDestructiveConfirmationAlert(const QString &message, const QString &informativeText,
                                            const QString &destructiveTitle);
