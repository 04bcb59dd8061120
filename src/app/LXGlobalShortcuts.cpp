#include "app/LXGlobalShortcuts.h"

#include "app/LXRegisteredDefaults.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "settings/LXRecordingShortcuts.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

namespace {

// Fn never reaches X11 on a PC keyboard, so "fn" (kept from a carried-over settings file, or
// any identifier without a key of its own) is watched as Right Control.
quint16 modifierKeyCodeForIdentifier(const QString &identifier) {
    if (identifier == QLatin1String("left-option"))
        return 58;
    if (identifier == QLatin1String("right-option"))
        return 61;
    if (identifier == QLatin1String("left-control"))
        return 59;
    return 62;
}

QString registeredShortcut() {
    return LXRegisteredDefaultString(LXShortcutPreferenceKey);
}

QString storedShortcut() {
    return LXDefault(LXShortcutPreferenceKey, registeredShortcut());
}

void storeShortcut(const QString &identifier) {
    platform::Defaults::standard().set(LXShortcutPreferenceKey, identifier);
}

} // namespace

quint64 LXKeyFlagsForShortcutModifiers(quint32 modifiers) {
    quint64 flags = 0;
    if (modifiers & LXShortcutModifierControl)
        flags |= platform::keyflags::Control;
    if (modifiers & LXShortcutModifierOption)
        flags |= platform::keyflags::Option;
    if (modifiers & LXShortcutModifierShift)
        flags |= platform::keyflags::Shift;
    if (modifiers & LXShortcutModifierCommand)
        flags |= platform::keyflags::Command;
    return flags;
}

LXGlobalShortcuts::LXGlobalShortcuts(platform::GlobalHotKeys &hotKeys, Actions actions)
    : hotKeys_(hotKeys), actions_(std::move(actions)) {}

LXGlobalShortcuts::~LXGlobalShortcuts() {
    unregisterShortcut();
    unregisterEscapeHotKey();
    hotKeys_.setHotKeyHandler(nullptr);
}

void LXGlobalShortcuts::installHotKeyHandler() {
    // Only the identifiers we registered act; the capture probe never stays registered.
    hotKeys_.setHotKeyHandler([this](quint32 identifier) {
        if (identifier == kEscapeHotKeyIdentifier && actions_.cancelCurrentTask)
            actions_.cancelCurrentTask();
        else if (identifier == kRecordingHotKeyIdentifier && actions_.toggleRecording)
            actions_.toggleRecording();
    });
}

void LXGlobalShortcuts::setupShortcut() {
    unregisterShortcut();
    if (actions_.forceUpdateRequired && actions_.forceUpdateRequired()) {
        if (actions_.refreshRecordingMenuItemState)
            actions_.refreshRecordingMenuItemState();
        return;
    }
    QString identifier = storedShortcut();
    if (identifier == QLatin1String("f13") || identifier == QLatin1String("f19") ||
        identifier == QLatin1String("ctrl-option-space")) {
        identifier = registeredShortcut();
        storeShortcut(identifier);
    }
    if (LXShortcutIdentifierIsBuiltIn(identifier)) {
        reportedTakenIdentifier_.clear();
        registerModifierShortcut();
        return;
    }
    const std::optional<LXShortcutRecord> record = LXShortcutCustomRecordForIdentifier(identifier);
    if (!record) {
        // The stored choice names no recorded combination: there is nothing to keep.
        storeShortcut(registeredShortcut());
        registerModifierShortcut();
        return;
    }
    bool taken = false;
    if (registerRecordingHotKey(record->value(QStringLiteral("keyCode")).toUInt(),
                                record->value(QStringLiteral("modifiers")).toUInt(), &taken)) {
        reportedTakenIdentifier_.clear();
        return;
    }
    // The stored choice stays: the combination is tried again at the next settings change
    // or launch, and this run uses the registered modifier key.
    registerModifierShortcut();
    if (!taken || reportedTakenIdentifier_ == identifier)
        return;
    reportedTakenIdentifier_ = identifier;
    const QString message = takenShortcutMessage(LXShortcutDisplayNameForIdentifier(identifier),
                                                 LXShortcutDisplayNameForIdentifier(registeredShortcut()));
    platform::log(
        QStringLiteral("Brindlecove recording shortcut taken by another program: %1").arg(identifier));
    if (actions_.showMessage)
        actions_.showMessage(message);
}

QString LXGlobalShortcuts::takenShortcutMessage(const QString &storedName, const QString &usedName) {
    return QStringLiteral("快捷键 %1 已被其他程序占用，本次使用 %2").arg(storedName, usedName);
}

void LXGlobalShortcuts::unregisterShortcut() {
    if (hotKeyRegistered_)
        hotKeys_.unregisterHotKey(kRecordingHotKeyIdentifier);
    hotKeyRegistered_ = false;
    if (modifierWatched_)
        hotKeys_.stopModifierWatch();
    modifierWatched_ = false;
    fnWasDown_ = false;
    modifierAlone_ = false;
}

bool LXGlobalShortcuts::registerRecordingHotKey(quint32 keyCode, quint32 modifiers, bool *taken) {
    const auto result = hotKeys_.registerHotKey(kRecordingHotKeyIdentifier, quint16(keyCode),
                                                LXKeyFlagsForShortcutModifiers(modifiers));
    hotKeyRegistered_ = result == platform::GlobalHotKeys::Registration::Registered;
    *taken = result == platform::GlobalHotKeys::Registration::Taken;
    return hotKeyRegistered_;
}

void LXGlobalShortcuts::registerModifierShortcut() {
    modifierWatched_ = hotKeys_.startModifierWatch(
        [this](const platform::GlobalHotKeys::InputEvent &event) { handleModifierShortcutEvent(event); });
    if (!modifierWatched_)
        platform::log(QStringLiteral("Brindlecove modifier shortcut unavailable: no raw key events"));
}

void LXGlobalShortcuts::handleModifierShortcutEvent(const platform::GlobalHotKeys::InputEvent &event) {
    using Kind = platform::GlobalHotKeys::InputEvent::Kind;
    const bool watchedKey = event.keyCode == modifierKeyCodeForIdentifier(storedShortcut()) &&
                            (event.kind == Kind::KeyDown || event.kind == Kind::KeyUp);
    if (!watchedKey) {
        // Control or Alt is also half of Ctrl+C, Ctrl+click or Alt+Tab: anything else pressed
        // while the key is held makes it a combination, which never toggles.
        if (event.kind == Kind::KeyDown || event.kind == Kind::ButtonDown)
            modifierAlone_ = false;
        return;
    }
    if (event.kind == Kind::KeyDown) {
        // A repeat of a held key is no new press. Something held since before the press
        // (Shift, a mouse button) also makes a combination.
        if (!fnWasDown_)
            modifierAlone_ = event.held == 1;
        fnWasDown_ = true;
        return;
    }
    // The release decides: only now is it known that nothing joined the key.
    const bool tapped = fnWasDown_ && modifierAlone_;
    fnWasDown_ = false;
    modifierAlone_ = false;
    if (tapped && actions_.toggleRecording)
        actions_.toggleRecording();
}

void LXGlobalShortcuts::registerEscapeHotKey() {
    if (escapeRegistered_)
        return;
    // A refusal leaves Escape inactive for this dictation; the capsule's cancel button
    // still works.
    escapeRegistered_ = hotKeys_.registerHotKey(kEscapeHotKeyIdentifier, kEscapeKeyCode, 0) ==
                        platform::GlobalHotKeys::Registration::Registered;
}

void LXGlobalShortcuts::unregisterEscapeHotKey() {
    if (!escapeRegistered_)
        return;
    hotKeys_.unregisterHotKey(kEscapeHotKeyIdentifier);
    escapeRegistered_ = false;
}

void LXGlobalShortcuts::beginShortcutCapture() {
    unregisterShortcut();
}

void LXGlobalShortcuts::endShortcutCapture() {
    setupShortcut();
}

bool LXGlobalShortcuts::canRegisterShortcut(quint32 keyCode, quint32 modifiers) {
    return hotKeys_.probe(quint16(keyCode), LXKeyFlagsForShortcutModifiers(modifiers)) ==
           platform::GlobalHotKeys::Registration::Registered;
}
