#pragma once

#include "kit/LXCCActionView.h"
#include "kit/LXCCColor.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCModelSelectView.h"
#include "platform/KeyCodes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class LXControlCenterShortcutActions;
class QWidget;

// Records a key combination of the user's own as the recording shortcut. "录制" starts a
// capture: the application's recording shortcut is suspended and every key press in any of
// our windows comes here and goes no further, until a usable combination that no other
// program holds is pressed (stored, selected and announced with one settings-changed
// notice), Escape is pressed or the button is pressed again. Idle, key presses pass
// untouched. Main thread.
class LXCCShortcutCapture : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // The application's side; null when there is none: the capture still works, every
        // combination counts as free and nothing is suspended or re-armed.
        LXControlCenterShortcutActions *shortcuts = nullptr;
        // Brought to the front when a capture starts.
        std::function<QWidget *()> window;
    };

    explicit LXCCShortcutCapture(Environment environment, QObject *parent = nullptr);
    // A capture still running gives the shortcut back to the application.
    ~LXCCShortcutCapture() override;

    // The views of the current build of the shortcut card.
    void attach(LXCCTextLabel *label, LXCCActionView *button, LXCCModelSelectView *select);

    bool active() const { return active_; }
    // The recorder button: starts a capture, or cancels the running one.
    void recordShortcutAction();
    // One key press during a capture; false lets it pass (no capture running).
    bool handleKeyPress(const platform::KeyEvent &event);
    // Ends the capture and shows `message` ("—" when empty); restoring re-arms the stored
    // shortcut through the application.
    void finish(bool restoring, const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const QString &text, const LXCCColor &colour, const QString &buttonTitle);
    void accept(const QVariantMap &record);
    void stopFilteringKeys();

    Environment environment_;
    bool active_ = false;
    bool filtering_ = false;
    QPointer<LXCCTextLabel> label_;
    QPointer<LXCCActionView> button_;
    QPointer<LXCCModelSelectView> select_;
};
