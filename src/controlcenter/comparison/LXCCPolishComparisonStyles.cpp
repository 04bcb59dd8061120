/*
 * Converts between style identifiers and the titles shown in a module's style select, reading the
 * stored preset level and the custom style list afresh on every call. Presets map by level 1 to 3.
 * Custom styles map by id to their name behind the custom title prefix, and going from a title
 * back to an identifier matches by name. Input that is unknown or out of range falls back to
 * preset 1.
 */
#include "controlcenter/comparison/LXCCPolishComparisonStyles.h"

#include "settings/LXCustomPolishStyles.h"
#include "settings/LXPolishPrompts.h"

namespace {

const QString kPresetPrefix = QStringLiteral("preset:");
const QString kCustomPrefix = QStringLiteral("custom:");
const QString kCustomTitlePrefix = QStringLiteral("自定义 · ");

QString presetIdentifier(qint64 level) {
    return kPresetPrefix + QString::number(level);
}

QString customTitle(const QString &name) {
    return kCustomTitlePrefix + name;
}

} // namespace

QString LXCCPolishComparisonStyleIdentifierForCurrentSelection() {
    const int level = LXStoredPolishStyleLevel();
    // Only the custom level with a non-empty selected id yields a custom identifier. A custom
    // level with no selection drops to the preset fallback below, and becomes preset 1 when that
    // level lies outside 1 to 3.
    if (level == LXPolishStyleCustomLevel) {
        const QString selected = LXSelectedCustomPolishStyleIdentifier();
        if (!selected.isEmpty())
            return kCustomPrefix + selected;
    }
    return presetIdentifier(level >= 1 && level <= 3 ? level : 1);
}

QStringList LXCCPolishComparisonStyleTitles() {
    QStringList titles{LXPresetPolishStyleTitle(1), LXPresetPolishStyleTitle(2), LXPresetPolishStyleTitle(3)};
    for (const QVariant &style : LXCustomPolishStyles()) {
        const QString name = style.toMap().value(QStringLiteral("name")).toString();
        // Custom styles without a name get no title here, so they cannot be picked from the
        // select.
        if (!name.isEmpty())
            titles.append(customTitle(name));
    }
    return titles;
}

QString LXCCPolishComparisonStyleTitle(const QString &styleIdentifier) {
    if (styleIdentifier.startsWith(kPresetPrefix)) {
        const qint64 level = styleIdentifier.mid(kPresetPrefix.size()).toLongLong();
        return LXPresetPolishStyleTitle(level >= 1 && level <= 3 ? level : 1);
    }
    if (styleIdentifier.startsWith(kCustomPrefix)) {
        const QString id = styleIdentifier.mid(kCustomPrefix.size());
        for (const QVariant &style : LXCustomPolishStyles()) {
            const QVariantMap map = style.toMap();
            if (map.value(QStringLiteral("id")).toString() != id)
                continue;
            const QString name = map.value(QStringLiteral("name")).toString();
            // A matching style that has no name still gets a placeholder title rather than the
            // prefix alone.
            return customTitle(name.isEmpty() ? QStringLiteral("未命名") : name);
        }
    }
    return LXPresetPolishStyleTitle(1);
}

QString LXCCPolishComparisonStyleIdentifierForTitle(const QString &title) {
    for (qint64 level = 1; level <= 3; ++level)
        if (LXPresetPolishStyleTitle(level) == title)
            return presetIdentifier(level);
    if (title.startsWith(kCustomTitlePrefix)) {
        const QString name = title.mid(kCustomTitlePrefix.size());
        for (const QVariant &style : LXCustomPolishStyles()) {
            // Matching is by name, so when two custom styles share a name, the first in stored
            // order wins.
            const QVariantMap map = style.toMap();
            if (map.value(QStringLiteral("name")).toString() == name)
                return kCustomPrefix + map.value(QStringLiteral("id")).toString();
        }
    }
    return presetIdentifier(1);
}
