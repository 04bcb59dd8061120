/*
 * Keeps the user's own polish styles in the standard defaults and cleans them on every read.
 * LXCustomPolishStyles is the central read: it cleans the stored list, turns the older single
 * custom prompt into a style, and writes the cleaned list back. The getters and mutators below go
 * through it. Each mutator takes the style-list lock, re-reads the list, changes it, writes the
 * whole list back and updates the selection, then posts the change notifications after the lock is
 * released. The selection lives in three defaults keys: the level, the selected id and the custom
 * prompt.
 */
#include "settings/LXCustomPolishStyles.h"

#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/Text.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXSettingsKeys.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

#include <mutex>

namespace {

// Held across every read-clean-write of the style list and every save or delete, so that
// a reader's write-back of what it read never lands after a newer save.
std::recursive_mutex &styleListMutex() {
    // The mutex is recursive because mutators hold it while calling LXCustomPolishStyles and
    // selectCustomStyleLocked, which lock it again on the same thread.
    static std::recursive_mutex mutex;
    return mutex;
}

platform::Defaults &defaults() {
    return platform::Defaults::standard();
}

QString newStyleIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Turns a null text into an empty, non-null one, so callers never see the null that the credential
// store uses to mean "no key".
QString orEmpty(const QString &text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// Only a variant that really holds a QString counts; a number or byte array gives the empty text
// rather than its converted form.
QString textOrEmpty(const QVariant &value) {
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("");
}

// A QStringList passes this check, but its elements are texts rather than maps, so the cleaners
// below skip every one of them.
bool isList(const QVariant &value) {
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

// Compares the stored id exactly, letter case included, and returns the first match in list order.
std::optional<LXCustomPolishStyle> styleWithIdentifier(const QVariantList &styles, const QString &styleID) {
    for (const QVariant &style : styles) {
        const QVariantMap map = style.toMap();
        if (map.value(QStringLiteral("id")).toString() == styleID)
            return map;
    }
    return std::nullopt;
}

} // namespace

// Stores the selection of an existing style; the caller holds the lock and posts.
static bool selectCustomStyleLocked(const QString &styleID) {
    // Reads the cleaned list, which may itself write a cleaned list back. It then copies the
    // style's prompt into the older prompt key, so the fallback in LXSelectedCustomPolishPrompt
    // stays in step with the selection.
    const std::optional<LXCustomPolishStyle> style = styleWithIdentifier(LXCustomPolishStyles(), styleID);
    if (!style)
        return false;
    defaults().set(LXPolishLevelDefaultsKey, LXPolishStyleCustomLevel);
    defaults().set(LXSelectedCustomPolishStyleIDKey, style->value(QStringLiteral("id")));
    defaults().set(LXCustomPolishPromptDefaultsKey, style->value(QStringLiteral("prompt")));
    return true;
}

QString LXStyleTrimmedString(const QVariant &value) {
    return textOrEmpty(value).trimmed();
}

// Drops non-map entries, extra keys, and pairs where either side is blank after trimming. For
// example, {rawText " hi ", expectedOutput ""} is dropped, while {" hi ", "Hi"} becomes {"hi",
// "Hi"}.
QVariantList LXSanitizedPolishExamples(const QVariant &examples) {
    QVariantList cleaned;
    if (!isList(examples))
        return cleaned;
    for (const QVariant &element : examples.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap example = element.toMap();
        const QString rawText = LXStyleTrimmedString(example.value(QStringLiteral("rawText")));
        const QString expectedOutput = LXStyleTrimmedString(example.value(QStringLiteral("expectedOutput")));
        if (rawText.isEmpty() || expectedOutput.isEmpty())
            continue;
        cleaned.append(QVariantMap{{QStringLiteral("rawText"), rawText},
                                   {QStringLiteral("expectedOutput"), expectedOutput}});
    }
    return cleaned;
}

// The id and name are trimmed, but the prompt is kept as stored and only has to be non-empty, so a
// prompt of spaces survives. With a duplicate id the first entry wins: a later " a " trims to "a",
// which is already taken, so it is dropped.
QVariantList LXSanitizedCustomPolishStyles(const QVariant &stored) {
    QVariantList cleaned;
    if (!isList(stored))
        return cleaned;
    QSet<QString> taken;
    for (const QVariant &element : stored.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap style = element.toMap();
        const QString id = LXStyleTrimmedString(style.value(QStringLiteral("id")));
        const QString name = LXStyleTrimmedString(style.value(QStringLiteral("name")));
        const QString prompt = textOrEmpty(style.value(QStringLiteral("prompt")));
        if (id.isEmpty() || name.isEmpty() || prompt.isEmpty() || taken.contains(id))
            continue;
        taken.insert(id);
        cleaned.append(QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("prompt"), prompt},
            {QStringLiteral("examples"), LXSanitizedPolishExamples(style.value(QStringLiteral("examples")))},
        });
    }
    return cleaned;
}

QVariantList LXCustomPolishStyles() {
    std::lock_guard lock(styleListMutex());
    platform::Defaults &d = defaults();
    // Tells a missing key apart from a stored one, so an install that never stored a list gets no
    // write-back.
    const bool stored = d.hasStoredValue(LXCustomPolishStylesKey);
    const QVariant storedValue = d.object(LXCustomPolishStylesKey);
    const QVariantList cleaned = LXSanitizedCustomPolishStyles(storedValue);
    const QString olderPrompt = d.string(LXCustomPolishPromptDefaultsKey);

    // The migration also runs when a stored list was present but every entry in it failed
    // cleaning. The older prompt is moved over untrimmed, under a fresh id that also becomes the
    // selection.
    if (cleaned.isEmpty() && LXStoredPolishStyleLevel() == LXPolishStyleCustomLevel &&
        !olderPrompt.trimmed().isEmpty()) {
        const QString id = newStyleIdentifier();
        const QVariantList migrated = {QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), QStringLiteral("我的自定义风格")},
            {QStringLiteral("prompt"), olderPrompt},
            {QStringLiteral("examples"), QVariantList()},
        }};
        d.set(LXCustomPolishStylesKey, migrated);
        d.set(LXSelectedCustomPolishStyleIDKey, id);
        return migrated;
    }
    // Any difference from the cleaned form, such as a dropped entry, a trimmed field or an extra
    // key, rewrites the list. Holding the lock keeps this write-back from landing after a newer
    // save.
    if (stored && storedValue != QVariant(cleaned))
        d.set(LXCustomPolishStylesKey, cleaned);
    return cleaned;
}

QString LXSelectedCustomPolishStyleIdentifier() {
    return orEmpty(defaults().string(LXSelectedCustomPolishStyleIDKey));
}

std::optional<LXCustomPolishStyle> LXCustomPolishStyleForIdentifier(const QString &identifier) {
    // The trimmed identifier is matched against the cleaned list; the list order decides which
    // style wins.
    return styleWithIdentifier(LXCustomPolishStyles(), orEmpty(platform::trimmed(identifier)));
}

std::optional<LXCustomPolishStyle> LXSelectedCustomPolishStyle() {
    const QVariantList styles = LXCustomPolishStyles();
    return styleWithIdentifier(styles, LXSelectedCustomPolishStyleIdentifier());
}

QString LXSelectedCustomPolishPrompt() {
    // Styles come back cleaned, so a selected one always has a prompt.
    if (const std::optional<LXCustomPolishStyle> style = LXSelectedCustomPolishStyle())
        return style->value(QStringLiteral("prompt")).toString();
    // With no selected style, this falls back to the older single prompt key, and gives the empty
    // text when that key is unset.
    return orEmpty(defaults().string(LXCustomPolishPromptDefaultsKey));
}

QVariantList LXSelectedCustomPolishExamples() {
    const std::optional<LXCustomPolishStyle> style = LXSelectedCustomPolishStyle();
    return style ? style->value(QStringLiteral("examples")).toList() : QVariantList();
}

QString LXCurrentPolishStyleTitle() {
    const int level = LXStoredPolishStyleLevel();
    if (level != LXPolishStyleCustomLevel)
        return LXPresetPolishStyleTitle(level);
    const std::optional<LXCustomPolishStyle> style = LXSelectedCustomPolishStyle();
    // A missing style or a non-text name both end in the default custom title below.
    const QString name = style ? textOrEmpty(style->value(QStringLiteral("name"))) : QString();
    return name.isEmpty() ? QStringLiteral("自定义风格") : name;
}

void LXPostPolishStyleDidChange() {
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // The style-specific notification is posted before the general settings one.
    center.post(LXPolishStyleDidChangeNotification);
    center.post(LXSettingsChangedNotification);
}

void LXSelectPresetPolishStyle(qint64 level) {
    {
        std::lock_guard lock(styleListMutex());
        // The level is clamped so that, for example, 0 stores 1 and 7 stores 3. Removing the
        // selected id drops any custom selection.
        defaults().set(LXPolishLevelDefaultsKey, std::clamp<qint64>(level, 1, 3));
        defaults().remove(LXSelectedCustomPolishStyleIDKey);
    }
    // Posting happens after the lock scope ends, so observers run without the style-list lock
    // held.
    LXPostPolishStyleDidChange();
}

void LXSelectCustomPolishStyle(const QString &styleID) {
    bool selected = false;
    {
        std::lock_guard lock(styleListMutex());
        selected = selectCustomStyleLocked(styleID);
    }
    if (selected)
        LXPostPolishStyleDidChange();
}

std::optional<LXCustomPolishStyle> LXUpsertCustomPolishStyleWithExamples(const QString &styleID,
                                                                         const QString &name,
                                                                         const QString &prompt,
                                                                         const QVariant &examples) {
    // The cleaning of every read drops such a style, so saving it would report a style
    // that is gone at once, and over an existing id it would delete that style.
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty() || prompt.isEmpty())
        return std::nullopt;
    LXCustomPolishStyle record;
    bool selected = false;
    {
        std::lock_guard lock(styleListMutex());
        // A blank id means a new style with a fresh lower-case identifier.
        QString id = styleID.trimmed();
        if (id.isEmpty())
            id = newStyleIdentifier();
        QVariantList styles = LXCustomPolishStyles();

        QVariantList keptExamples;
        // An explicitly given empty list is valid and clears the examples. Only an invalid variant
        // keeps the examples already stored under this id.
        if (examples.isValid()) {
            keptExamples = LXSanitizedPolishExamples(examples);
        } else if (const std::optional<LXCustomPolishStyle> existing = styleWithIdentifier(styles, id)) {
            keptExamples = existing->value(QStringLiteral("examples")).toList();
        }
        record = {
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), trimmedName},
            {QStringLiteral("prompt"), prompt},
            {QStringLiteral("examples"), keptExamples},
        };

        // Replacing in place keeps the style's position in the list; a new id is appended at the
        // end.
        bool replaced = false;
        for (QVariant &style : styles) {
            if (style.toMap().value(QStringLiteral("id")).toString() == id) {
                style = record;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            styles.append(record);
        defaults().set(LXCustomPolishStylesKey, styles);
        // Selection re-reads the list that was just written, so it finds the new record under its
        // id.
        selected = selectCustomStyleLocked(id);
    }
    if (selected)
        LXPostPolishStyleDidChange();
    return record;
}

std::optional<LXCustomPolishStyle> LXUpsertCustomPolishStyle(const QString &styleID, const QString &name,
                                                             const QString &prompt) {
    std::optional<LXCustomPolishStyle> record = LXUpsertCustomPolishStyleWithExamples(styleID, name, prompt);
    // Only the returned copy loses its examples; the stored style keeps them.
    if (record)
        record->remove(QStringLiteral("examples"));
    return record;
}

void LXDeleteCustomPolishStyle(const QString &styleID) {
    {
        std::lock_guard lock(styleListMutex());
        const QString id = styleID.trimmed();
        QVariantList styles = LXCustomPolishStyles();
        // Matches on the trimmed id, exactly and with letter case counting; every entry with that
        // id is removed.
        const qsizetype removed = styles.removeIf([&id](const QVariant &style) {
            return style.toMap().value(QStringLiteral("id")).toString() == id;
        });
        // An unknown id returns here, releasing the lock, with nothing written and nothing posted.
        if (removed == 0)
            return;
        defaults().set(LXCustomPolishStylesKey, styles);
        // If the deleted style was the selected one, the level falls back to 1. Both selection
        // keys are removed so the prompt fallback cannot return the deleted style's prompt.
        if (LXSelectedCustomPolishStyleIdentifier() == id) {
            defaults().set(LXPolishLevelDefaultsKey, 1);
            defaults().remove(LXSelectedCustomPolishStyleIDKey);
            defaults().remove(LXCustomPolishPromptDefaultsKey);
        }
    }
    LXPostPolishStyleDidChange();
}
