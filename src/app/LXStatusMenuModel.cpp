/*
 * Builds the tray menu as plain data from a state snapshot, and derives the capsule's short form
 * of a custom style name. LXStatusMenuState::stored takes the shortcut name and force flag from
 * the caller and reads the style settings from storage. LXStatusMenuEntries lays out the top level
 * and nests LXPolishStyleMenuEntries as its style submenu; nothing here touches widgets.
 */
#include "app/LXStatusMenuModel.h"

#include "settings/LXCustomPolishStyles.h"
#include "settings/LXPolishPrompts.h"

#include <QTextBoundaryFinder>

namespace {

// An enabled, uncheckable item; callers set the remaining fields on the returned copy.
LXStatusMenuEntry item(const QString &title, LXStatusMenuAction action) {
    LXStatusMenuEntry entry;
    entry.title = title;
    entry.action = action;
    return entry;
}

LXStatusMenuEntry separator() {
    LXStatusMenuEntry entry;
    entry.kind = LXStatusMenuEntry::Kind::Separator;
    return entry;
}

// Only A–Z and a–z count; accented letters and other scripts do not.
bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

} // namespace

LXStatusMenuState LXStatusMenuState::stored(const QString &shortcutDisplayName, bool forceUpdateRequired) {
    LXStatusMenuState state;
    state.shortcutDisplayName = shortcutDisplayName;
    state.forceUpdateRequired = forceUpdateRequired;
    state.storedLevel = LXStoredPolishStyleLevel();
    state.customStyles = LXCustomPolishStyles();
    state.selectedCustomStyleIdentifier = LXSelectedCustomPolishStyleIdentifier();
    return state;
}

QList<LXStatusMenuEntry> LXPolishStyleMenuEntries(const LXStatusMenuState &state) {
    QList<LXStatusMenuEntry> entries;
    // Presets are levels 1 to 3, each tagged with its level; only the one equal to the stored
    // level is checked, so none is checked when the stored level lies outside 1 to 3.
    for (int level = 1; level <= 3; ++level) {
        LXStatusMenuEntry preset = item(LXPresetPolishStyleTitle(level), LXStatusMenuAction::SelectLevel);
        preset.tag = level;
        preset.checkable = true;
        preset.checked = level == state.storedLevel;
        entries << preset;
    }
    if (!state.customStyles.isEmpty()) {
        entries << separator();
        for (const QVariant &value : state.customStyles) {
            const QVariantMap style = value.toMap();
            const QVariant name = style.value(QStringLiteral("name"));
            // A style without a "name" gets a fixed fallback title; one without an "id" gets an
            // empty identifier.
            LXStatusMenuEntry custom = item(name.isValid() ? name.toString() : QStringLiteral("自定义风格"),
                                            LXStatusMenuAction::SelectCustomPolishStyle);
            custom.representedObject = style.value(QStringLiteral("id")).toString();
            custom.checkable = true;
            // Checked only when the stored level is the custom level and the identifier matches
            // the selected one, so two styles sharing an identifier would both show checked.
            custom.checked = state.storedLevel == LXPolishStyleCustomLevel &&
                             custom.representedObject == state.selectedCustomStyleIdentifier;
            entries << custom;
        }
    }
    // The add item always ends the submenu after a separator, even when there are no custom
    // styles.
    entries << separator()
            << item(QStringLiteral("添加自定义风格"), LXStatusMenuAction::AddCustomPolishStyle);
    return entries;
}

QList<LXStatusMenuEntry> LXStatusMenuEntries(const LXStatusMenuState &state) {
    LXStatusMenuEntry recording = item(QStringLiteral("开始/停止录音"), LXStatusMenuAction::ToggleRecording);
    recording.shortcutName = state.shortcutDisplayName;
    // Greyed out while a forced update is required, like the shortcut itself.
    recording.enabled = !state.forceUpdateRequired;

    LXStatusMenuEntry styles = item(QStringLiteral("润色风格"), LXStatusMenuAction::None);
    styles.kind = LXStatusMenuEntry::Kind::Submenu;
    styles.submenu = LXPolishStyleMenuEntries(state);

    LXStatusMenuEntry quit = item(QStringLiteral("退出"), LXStatusMenuAction::Quit);
    quit.keyEquivalent = QStringLiteral("q");

    return {recording,
            separator(),
            item(QStringLiteral("概览"), LXStatusMenuAction::ShowControlCenter),
            item(QStringLiteral("模型选择"), LXStatusMenuAction::ShowControlCenterModels),
            styles,
            item(QStringLiteral("个人词典"), LXStatusMenuAction::ShowControlCenterDictionary),
            item(QStringLiteral("历史记录"), LXStatusMenuAction::ShowControlCenterHistory),
            item(QStringLiteral("测速记录"), LXStatusMenuAction::ShowControlCenterSpeedtest),
            separator(),
            item(QStringLiteral("功能设置"), LXStatusMenuAction::ShowControlCenterFeatures),
            separator(),
            quit};
}

QString LXCustomPolishStyleHUDAbbreviation(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("自");
    // Grapheme boundaries keep a character made of several code units, such as a surrogate pair or
    // an emoji sequence, in one piece.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype firstEnd = graphemes.toNextBoundary();
    const QString first = trimmed.left(firstEnd);
    const qsizetype secondEnd = graphemes.toNextBoundary();
    // Two graphemes only when the first is a Latin letter and a second exists: "Formal" gives
    // "Fo", "A1" gives "A1", "X" gives "X", and a name starting with a Han character gives that
    // character alone.
    if (isAsciiLetter(first.front()) && secondEnd > firstEnd)
        return trimmed.left(secondEnd);
    return first;
}
