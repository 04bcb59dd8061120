#pragma once

#include "controlcenter/LXControlCenterPage.h"
#include "controlcenter/styles/LXCCPolishStyleEditorPanel.h"
#include "kit/LXCCConfirmationAlert.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

// The title of the style in use: at the custom level the name of the selected style (the first
// record with its id and a non-empty name), otherwise, or when that style is gone, the preset
// title of the stored level (a level outside 1 to 3 counting as 1).
QString LXCCCurrentPolishStyleTitle();

// A custom style's prompt as its card previews it: on one line, each line feed a space.
QString LXCCPolishStylePromptPreview(const QString &prompt);

// The page's vertical sizes for a number of custom styles: the add tile takes the cell after
// the last style, three cells a row.
struct LXCCPolishStylesPageMetrics {
    int rows = 1;
    double customGridHeight = 132;
    double contentHeight = 350;
    double documentHeight = 531;
    bool scrolls = false;
};
LXCCPolishStylesPageMetrics LXCCPolishStylesPageMetricsFor(int customStyleCount);

// The one-line "当前使用：…" at the top right of the page: right-aligned, and when it does not
// fit, cut at its start so the end of the style's name stays visible; the name is in the
// accent colour.
class LXCCCurrentPolishStyleLine : public QWidget {
    Q_OBJECT
public:
    explicit LXCCCurrentPolishStyleLine(const QString &title, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QString title() const { return m_title; }
    // The text as drawn at the current width, and how many characters at its end are the name.
    QString shownText() const;
    int accentLength() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_title;
};

// The polish styles page ("润色风格"): the three preset styles and the user's own, each a card
// that chooses it, the add tile, and the editor sheet for adding and editing. It keeps nothing
// between builds: each reads the stored level, the selected style and the list again. Choices
// go to the application's style actions (which also update the tray menu and say so in the
// capsule), else straight to the settings; the settings' notification rebuilds the page.
class LXCCPolishStylesPage : public LXControlCenterPage {
public:
    explicit LXCCPolishStylesPage(LXControlCenterWindowController &controller);

    QWidget *buildPage() override;

    void selectPresetPolishStyle(int level);
    void selectCustomPolishStyle(const QString &styleIdentifier);
    // The first stored style with this id.
    static std::optional<QVariantMap> customPolishStyleWithIdentifier(const QString &styleIdentifier);
    // Opens the editor over the window for the style, or for a new one. A saved style is
    // stored, selected and chosen through the application.
    void presentPolishStyleEditorForStyle(const std::optional<QVariantMap> &style);
    void addCustomPolishStyle();
    // Unknown ids do nothing.
    void editCustomPolishStyle(const QString &styleIdentifier);
    // Asks first; the style is deleted only on the confirmation's first button.
    void deleteCustomPolishStyle(const QString &styleIdentifier);
    // The tray menu's "添加自定义风格": shows the page, then opens the editor for a new style on
    // the next turn of the event loop.
    void showAddCustomPolishStyleEditor();

    // The sheet or the question on show, if any (for tests and renders to fill and answer).
    LXCCPolishStyleEditorPanel *editorPanel() const { return m_editorPanel; }
    LXCCAlert *deleteAlert() const { return m_deleteAlert; }

private:
    QPointer<LXCCPolishStyleEditorPanel> m_editorPanel;
    QPointer<LXCCAlert> m_deleteAlert;
};

std::unique_ptr<LXControlCenterPage> LXMakePolishStylesPage(LXControlCenterWindowController &controller);

// An editor for a new style attached to nothing, for the render switch.
std::unique_ptr<LXCCPolishStyleEditorPanel> LXCCNewPolishStyleEditorWindowForVisualTesting();
