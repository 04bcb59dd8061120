/*
 * Runs a capture of a custom recording shortcut, started and cancelled from the recorder button.
 * Starting suspends the application's shortcut through the environment, raises the window and
 * installs an application-wide event filter; the filter claims shortcut overrides, turns each key
 * press into a platform key event and passes it to handleKeyPress. Escape cancels, an unusable or
 * taken combination shows an error and keeps the capture running, and an accepted one is stored,
 * made current, shown in the select and announced. finish removes the filter and returns the views
 * to idle; the views themselves are attached anew on each card build and held weakly.
 */
#include "controlcenter/features/LXCCShortcutCapture.h"

#include "controlcenter/LXControlCenterActionTarget.h"
#include "controlcenter/features/LXCCFeaturesSettings.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCModelSelectView.h"
#include "kit/LXCCPalette.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/QtKeyEvents.h"
#include "settings/LXRecordingShortcuts.h"
#include "settings/LXSettingsKeys.h"
#include "settings/LXSettingsNotifications.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QVariantList>
#include <QWidget>

namespace {

// Compared with converted key events, and also assigned to an Escape press that has no conversion,
// so both cancel the same way.
constexpr quint16 kEscapeKeyCode = 53;

QString cancelledText() {
    return QStringLiteral("已取消");
}

QString idleButtonTitle() {
    return QStringLiteral("录制");
}

QString capturingButtonTitle() {
    return QStringLiteral("取消");
}

} // namespace

LXCCShortcutCapture::LXCCShortcutCapture(Environment environment, QObject *parent)
    : QObject(parent), environment_(std::move(environment)) {}

LXCCShortcutCapture::~LXCCShortcutCapture() {
    // Only a running capture needs undoing: its filter is removed and the application's shortcut
    // is handed back.
    if (!active_)
        return;
    stopFilteringKeys();
    if (environment_.shortcuts)
        environment_.shortcuts->endShortcutCapture();
}

void LXCCShortcutCapture::attach(LXCCTextLabel *label, LXCCActionView *button, LXCCModelSelectView *select) {
    // The pointers replace those of any earlier build; the capture's own state is not touched.
    label_ = label;
    button_ = button;
    select_ = select;
    // A page rebuilt while a capture runs keeps showing it.
    if (active_)
        show(QStringLiteral("请按下组合键"), LXCCAccentText(), capturingButtonTitle());
}

void LXCCShortcutCapture::show(const QString &text, const LXCCColor &colour, const QString &buttonTitle) {
    // Each view may be missing, because it was not attached or has been destroyed, and is then
    // skipped on its own.
    if (label_) {
        label_->setText(text);
        label_->setTextColor(colour);
    }
    if (button_) {
        button_->setTitle(buttonTitle);
        // The button is asked to repaint so the new title shows.
        button_->update();
    }
}

void LXCCShortcutCapture::recordShortcutAction() {
    // A second press during a capture cancels it with restoring set, so the application's shortcut
    // is re-armed.
    if (active_) {
        finish(true, cancelledText());
        return;
    }
    active_ = true;
    show(QStringLiteral("请按下组合键"), LXCCAccentText(), capturingButtonTitle());
    // The application's shortcut is suspended before key filtering starts.
    if (environment_.shortcuts)
        environment_.shortcuts->beginShortcutCapture();
    // The window callback is optional; without it, or when it returns null, nothing is raised.
    if (QWidget *window = environment_.window ? environment_.window() : nullptr) {
        window->raise();
        window->activateWindow();
    }
    // Every key press of the application, whichever of our windows has the focus.
    QCoreApplication::instance()->installEventFilter(this);
    // Records that the filter is installed, so stopFilteringKeys removes it only once.
    filtering_ = true;
}

bool LXCCShortcutCapture::handleKeyPress(const platform::KeyEvent &event) {
    if (!active_)
        return false;
    if (event.keyCode == kEscapeKeyCode) {
        finish(true, cancelledText());
        return true;
    }
    const std::optional<LXShortcutRecord> record = LXShortcutRecordForEvent(event);
    if (!record) {
        // A press that makes no record leaves the capture running with the prompt in red.
        show(QStringLiteral("请按修饰键 + 普通按键"), LXCCRedText(), capturingButtonTitle());
        return true;
    }
    // Missing fields read as 0 through toUInt.
    const quint32 keyCode = record->value(QStringLiteral("keyCode")).toUInt();
    const quint32 modifiers = record->value(QStringLiteral("modifiers")).toUInt();
    // Without an application side every combination counts as free.
    if (environment_.shortcuts && !environment_.shortcuts->canRegisterShortcut(keyCode, modifiers)) {
        show(QStringLiteral("该组合键已被占用"), LXCCRedText(), capturingButtonTitle());
        return true;
    }
    accept(*record);
    return true;
}

void LXCCShortcutCapture::accept(const QVariantMap &record) {
    const QString identifier = record.value(QStringLiteral("identifier")).toString();
    QVariantList records;
    bool stored = false;
    // Records are compared by identifier: with A and B stored, recording B saves A, B unchanged
    // and recording C saves A, B, C.
    for (const LXShortcutRecord &existing : LXShortcutCustomRecords()) {
        stored = stored || existing.value(QStringLiteral("identifier")).toString() == identifier;
        records.append(existing);
    }
    if (!stored)
        records.append(record);
    LXShortcutSaveCustomRecords(records);
    // The preference is written after the records are saved, so the stored identifier has a
    // matching record.
    platform::Defaults::standard().set(LXShortcutPreferenceKey, identifier);
    // A combination recorded before keeps the title it was stored with.
    const QString title = LXShortcutDisplayNameForIdentifier(identifier);
    if (select_) {
        // The select gets the fresh custom title list before its text is set to the new title.
        select_->setCustomModels(LXCCCustomShortcutTitles());
        select_->setText(title);
    }
    // Restoring is false on this path, so endShortcutCapture is not called here.
    finish(false, title);
    // The notice is posted last, after storage and the views are up to date.
    platform::NotificationCenter::defaultCenter().post(LXSettingsChangedNotification);
}

void LXCCShortcutCapture::finish(bool restoring, const QString &message) {
    stopFilteringKeys();
    active_ = false;
    // The filter is removed before the views return to idle; an empty message shows as "—".
    show(message.isEmpty() ? QStringLiteral("—") : message, LXCCSecondaryText(), idleButtonTitle());
    if (restoring && environment_.shortcuts)
        environment_.shortcuts->endShortcutCapture();
}

// Calling this again only clears the flag again; the filter is removed only while it is installed.
void LXCCShortcutCapture::stopFilteringKeys() {
    if (filtering_)
        QCoreApplication::instance()->removeEventFilter(this);
    filtering_ = false;
}

bool LXCCShortcutCapture::eventFilter(QObject *watched, QEvent *event) {
    // When idle every event goes to the base class untouched.
    if (!active_)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed, so that no menu or window shortcut acts on the key: it comes as a press.
        event->accept();
        return true;
    }
    // Events other than key presses pass on even during a capture.
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // A converted press goes to handleKeyPress, which swallows it during a capture.
    if (const std::optional<platform::KeyEvent> converted = platform::keyEventFromQt(*key))
        return handleKeyPress(*converted);
    platform::KeyEvent unknown;
    // A key without an X keysym still cancels with Escape; anything else is unusable.
    unknown.keyCode = key->key() == Qt::Key_Escape ? kEscapeKeyCode : 0xffff;
    return handleKeyPress(unknown);
}
