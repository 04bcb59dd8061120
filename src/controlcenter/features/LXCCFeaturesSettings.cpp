/*
 * Translates stored settings into what the features page's controls show, and control choices back
 * into stored values. The appearance helpers convert between the stored mode string, the control's
 * segment number and the platform mode, with the segment mapping as the one source for the other
 * two. The output-mode, history and sound helpers derive control state from defaults, and the
 * output-mode one also rewrites the paste-after-copy flag to match. The shortcut helpers resolve
 * titles and identifiers across the built-in list and the stored custom records.
 */
#include "controlcenter/features/LXCCFeaturesSettings.h"

#include "audio/LXSystemVolumeController.h"
#include "controlcenter/history/LXCCHistoryRetention.h"
#include "platform/Defaults.h"
#include "session/LXDictationStart.h"
#include "session/LXRecordingCueRules.h"
#include "settings/LXRecordingShortcuts.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <algorithm>

// "light" gives 1 and "dark" gives 2; any other string, including "system", an empty one or an
// unknown mode, falls to segment 0.
int LXCCAppearanceSegmentForSetting(const QString &mode) {
    if (mode == QStringLiteral("light"))
        return 1;
    if (mode == QStringLiteral("dark"))
        return 2;
    return 0;
}

// Any segment other than 1 or 2, such as -1 or 3, stores "system", so an unknown stored mode
// becomes "system" after one pass through the control.
QString LXCCAppearanceSettingForSegment(int segment) {
    if (segment == 1)
        return QStringLiteral("light");
    if (segment == 2)
        return QStringLiteral("dark");
    return QStringLiteral("system");
}

platform::AppearanceMode LXCCAppearanceModeForSetting(const QString &mode) {
    // Going through the segment mapping keeps this function in step with the control: an unknown
    // string is System here as it is segment 0 there.
    switch (LXCCAppearanceSegmentForSetting(mode)) {
    case 1:
        return platform::AppearanceMode::Light;
    case 2:
        return platform::AppearanceMode::Dark;
    default:
        return platform::AppearanceMode::System;
    }
}

LXCCOutputModes LXCCNormalizeStoredOutputModes() {
    platform::Defaults &defaults = platform::Defaults::standard();
    LXCCOutputModes modes;
    // A missing raw flag counts as off, so with nothing stored the result is polished on and raw
    // off.
    modes.raw = defaults.boolean(LXRawTranscriptOnlyDefaultsKey).value_or(false);
    modes.polished = !modes.raw;
    // The paste flag is written only when it disagrees with the derived polished state: with raw
    // stored true and paste stored true, paste is rewritten to false and the result is polished
    // false, raw true.
    if (defaults.boolean(LXPasteAfterCopyDefaultsKey).value_or(false) != modes.polished)
        defaults.set(LXPasteAfterCopyDefaultsKey, modes.polished);
    return modes;
}

LXCCHistorySettingsControls LXCCHistorySettingsControlsFor(bool historyEnabled, qint64 retentionDays,
                                                           qint64 maxEntries, bool saveAudioStored) {
    LXCCHistorySettingsControls controls;
    controls.retentionTitle = LXCCHistoryRetentionTitle(historyEnabled, retentionDays);
    // The stored count is limited to 1 through 5000 for display: 0 shows as 1 and 9000 as 5000;
    // the stored value is not changed here.
    controls.maxEntries = std::clamp(maxEntries, LXCCHistoryMaxEntriesMinimum, LXCCHistoryMaxEntriesMaximum);
    controls.maxEntriesEnabled = historyEnabled;
    controls.saveAudioEnabled = historyEnabled;
    // With history off the save-audio switch shows off whatever is stored, and is disabled at half
    // opacity; the stored value survives for when history is turned back on.
    controls.saveAudioOn = historyEnabled && saveAudioStored;
    controls.saveAudioOpacity = historyEnabled ? 1.0 : 0.5;
    return controls;
}

QStringList LXCCCustomShortcutTitles() {
    QStringList titles;
    // The stored list is sanitised: every record has a title.
    for (const LXShortcutRecord &record : LXShortcutCustomRecords())
        titles.append(LXShortcutDisplayTitle(record));
    return titles;
}

namespace {

QString currentShortcutIdentifier() {
    // Without a stored preference the identifier "fn" is used.
    return LXDefault(LXShortcutPreferenceKey, QStringLiteral("fn"));
}

} // namespace

QString LXCCShortcutDisplayName() {
    return LXShortcutDisplayNameForIdentifier(currentShortcutIdentifier());
}

QString LXCCShortcutIdentifierForTitle(const QString &title) {
    // Built-in titles are checked first, so a custom record with the same title as a built-in one
    // is never chosen through it.
    const QString builtIn = LXShortcutIdentifierForBuiltInTitle(title);
    if (!builtIn.isEmpty())
        return builtIn;
    // A custom record matches by its display title or by its stored "title" field; the first match
    // in stored order wins, and no match gives an empty identifier.
    for (const LXShortcutRecord &record : LXShortcutCustomRecords())
        if (LXShortcutDisplayTitle(record) == title ||
            record.value(QStringLiteral("title")).toString() == title)
            return record.value(QStringLiteral("identifier")).toString();
    return QString();
}

bool LXCCCurrentShortcutIsRecorded() {
    // True only when the current identifier belongs to a stored custom record; a built-in shortcut
    // or the "fn" fallback gives false.
    return LXShortcutCustomRecordForIdentifier(currentShortcutIdentifier()).has_value();
}

bool LXCCSoundOptionEnabled(const QString &defaultsKey) {
    // The start and stop cue keys follow the cue rules and ignore this function's plain default.
    if (defaultsKey == LXRecordingStartSoundEnabledDefaultsKey)
        return LXRecordingStartCueEnabled();
    if (defaultsKey == LXRecordingStopSoundEnabledDefaultsKey)
        return LXRecordingStopCueEnabled();
    // Ducking is off unless stored on; every other key, the streaming switches among them, is on
    // unless stored off.
    if (defaultsKey == LXSystemVolumeDuckingEnabledDefaultsKey)
        return LXBoolDefault(defaultsKey, false);
    return LXBoolDefault(defaultsKey, true);
}
