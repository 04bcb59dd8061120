#pragma once

#include "kit/LXCCFlippedView.h"
#include "kit/LXCCHoverControl.h"

#include <QMenu>
#include <QPointer>
#include <QStringList>

#include <functional>

class LXCCAlert;
class LXCCCenteredTextField;
class LXCCCustomEntryPanel;
class LXCCPopupButton;
class LXCCTransparentButton;

class QPushButton;

// Whether a name, trimmed, is one of the menu's own labels ("自定义", "添加模型",
// "添加模型…", "添加自定义模型", "添加自定义模型…").
bool LXCCModelNameIsReserved(const QString &name);

// The wording of a model select: the channel form for the noun "渠道", else the model form.
struct LXCCModelSelectTexts {
    QString addTitle, informativeText, placeholder, duplicateMessage, invalidNameMessage, deleteMessage,
        deleteInformativeFormat, deleteButtonLabel;
    bool channelForm = false;
};
LXCCModelSelectTexts LXCCModelSelectTextsForNoun(const QString &noun);

// Checks a name the user wants to add: first a duplicate of any taken name, ignoring case
// (built-in, hidden and custom names alike), then an empty, over-long (more than 200
// UTF-16 units) or, in the model form, reserved name. An empty answer accepts.
QString LXCCValidateCustomModelName(const QString &entered, const QStringList &takenNames,
                                    const LXCCModelSelectTexts &texts);

// One custom entry of the model menu: the name (with a check mark when it is the current
// value) and its own delete button; the whole row highlights under the pointer.
class LXCCModelMenuRowView : public LXCCHoverControl {
    Q_OBJECT
public:
    explicit LXCCModelMenuRowView(QWidget *parent = nullptr);

    QString model() const { return m_model; }
    void setModel(const QString &model) { m_model = model; }
    bool selectedModel() const { return m_selectedModel; }
    void setSelectedModel(bool selected) { m_selectedModel = selected; }
    void setSelectHandler(std::function<void(const QString &)> handler) {
        m_selectHandler = std::move(handler);
    }
    void setDeleteHandler(std::function<void(const QString &)> handler) {
        m_deleteHandler = std::move(handler);
    }
    QPushButton *deleteButton() const { return m_deleteButton; }

    QString accessibleDefaultName() const override { return m_model; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateDeleteTint();

    QString m_model;
    bool m_selectedModel = false;
    QPushButton *m_deleteButton = nullptr;
    std::function<void(const QString &)> m_selectHandler;
    std::function<void(const QString &)> m_deleteHandler;
};

// The combo box for a model of a provider or a channel of a service: the value in a drawn
// box, and a menu of the built-in names, then the user's custom names (each with a delete
// button) and an entry that adds one through the entry sheet. Optionally the value can be
// typed. Hidden names (aliases and titles a service knows but does not offer) are never
// shown, but a custom name may not take them.
class LXCCModelSelectView : public LXCCFlippedView {
    Q_OBJECT
public:
    explicit LXCCModelSelectView(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QStringList builtInModels() const { return m_builtInModels; }
    void setBuiltInModels(const QStringList &models);
    QStringList hiddenModels() const { return m_hiddenModels; }
    void setHiddenModels(const QStringList &models) { m_hiddenModels = models; }
    QStringList customModels() const { return m_customModels; }
    void setCustomModels(const QStringList &models);
    bool allowsDirectEntry() const { return m_allowsDirectEntry; }
    void setAllowsDirectEntry(bool allows);
    bool showsAddAction() const { return m_showsAddAction; }
    void setShowsAddAction(bool shows) { m_showsAddAction = shows; }
    QString customItemNoun() const { return m_customItemNoun; }
    void setCustomItemNoun(const QString &noun) { m_customItemNoun = noun; }
    void setSelectionHandler(std::function<void(const QString &)> handler) {
        m_selectionHandler = std::move(handler);
    }
    void setCustomModelsChangedHandler(std::function<void(const QStringList &)> handler) {
        m_customModelsChangedHandler = std::move(handler);
    }

    LXCCPopupButton *arrowPopupButton() const { return m_arrowPopupButton; }
    LXCCCenteredTextField *textField() const { return m_textField; }
    LXCCTransparentButton *menuButton() const { return m_menuButton; }
    QMenu *modelMenu() const { return m_modelMenu; }
    // What takes the keyboard focus: the text when it can be typed, otherwise the menu button.
    QWidget *focusTarget() const;

    void rebuildModelMenu();
    // A trimmed, non-empty name becomes the value and is reported.
    void selectModel(const QString &name);
    // Opens the menu below the box with the current value's entry over it.
    void showModelMenu();
    // Opens the entry sheet for a new custom name; nullptr without a window.
    LXCCCustomEntryPanel *promptAddCustomModel();
    // Asks before removing a custom name; nullptr (and nothing removed) without a window.
    LXCCAlert *deleteCustomModel(const QString &name);
    void performConfirmedCustomModelDeletion(const QString &name);
    bool isFocused() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutInternalControls();
    void textEditingEnded();

    QStringList m_builtInModels;
    QStringList m_hiddenModels;
    QStringList m_customModels;
    bool m_allowsDirectEntry = false;
    bool m_showsAddAction = true;
    QString m_customItemNoun = QStringLiteral("模型");
    std::function<void(const QString &)> m_selectionHandler;
    std::function<void(const QStringList &)> m_customModelsChangedHandler;
    LXCCPopupButton *m_arrowPopupButton = nullptr;
    LXCCCenteredTextField *m_textField = nullptr;
    LXCCTransparentButton *m_menuButton = nullptr;
    QPointer<QMenu> m_modelMenu;
};
