#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The tray icon's menu as data: what each item says, does, and whether it is enabled or
// checked. The menu shown on screen is made from it (LXStatusMenuBuilder), so its titles,
// order and states are tested here without a desktop.

enum class LXStatusMenuAction {
    None,
    ToggleRecording,
    ShowControlCenter,
    ShowControlCenterModels,
    ShowControlCenterDictionary,
    ShowControlCenterHistory,
    ShowControlCenterSpeedtest,
    ShowControlCenterFeatures,
    SelectLevel,
    SelectCustomPolishStyle,
    AddCustomPolishStyle,
    Quit,
};

struct LXStatusMenuEntry {
    enum class Kind { Item, Separator, Submenu };

    Kind kind = Kind::Item;
    QString title;
    LXStatusMenuAction action = LXStatusMenuAction::None;
    // "q" for the quit item; shown with Control, like the main menu's items.
    QString keyEquivalent;
    // A shortcut that is not the menu's own (the recording shortcut, watched elsewhere), by
    // name; shown in the menu's shortcut column like the key equivalent.
    QString shortcutName;
    bool enabled = true;
    // Only the style items carry a state. They are one choice among the submenu's checkable
    // items, shown as radio items.
    bool checkable = false;
    bool checked = false;
    // A preset style's level; 0 elsewhere.
    int tag = 0;
    // A custom style's identifier.
    QString representedObject;
    QList<LXStatusMenuEntry> submenu;
};

// What the menu shows depends on.
struct LXStatusMenuState {
    QString shortcutDisplayName;
    bool forceUpdateRequired = false;
    // The normalised stored level: 1, 2, 3, or 11 for the selected custom style.
    int storedLevel = 1;
    QVariantList customStyles;
    QString selectedCustomStyleIdentifier;

    // The stored settings of the standard defaults.
    static LXStatusMenuState stored(const QString &shortcutDisplayName, bool forceUpdateRequired);
};

inline const QString LXStatusMenuTitle = QStringLiteral("Brindlecove");

QList<LXStatusMenuEntry> LXStatusMenuEntries(const LXStatusMenuState &state);
QList<LXStatusMenuEntry> LXPolishStyleMenuEntries(const LXStatusMenuState &state);

// The short form of a custom style's name in the capsule: two Latin letters, else the
// first character, "自" for a blank name.
QString LXCustomPolishStyleHUDAbbreviation(const QString &name);
