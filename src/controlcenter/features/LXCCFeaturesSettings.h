#pragma once

#include "platform/Appearance.h"

#include <QString>
#include <QStringList>

// What the features page reads from the settings and the choices it derives from them; the
// page's controls show these and its handlers write through them. Main thread.

// The appearance control's segments: 0 follows the desktop, 1 light, 2 dark.
int LXCCAppearanceSegmentForSetting(const QString &mode);
QString LXCCAppearanceSettingForSegment(int segment);
platform::AppearanceMode LXCCAppearanceModeForSetting(const QString &mode);

// The text output pair: exactly one of polished and raw output is on. Raw output wins as
// stored; "pasteAfterCopy" is written when it disagrees.
struct LXCCOutputModes {
    bool polished = true;
    bool raw = false;
};
LXCCOutputModes LXCCNormalizeStoredOutputModes();

// What the history card's controls show for the store's state.
struct LXCCHistorySettingsControls {
    QString retentionTitle;
    qint64 maxEntries = 1;
    bool maxEntriesEnabled = false;
    // The save-recordings switch: enabled and interactive only while history is on.
    bool saveAudioEnabled = false;
    bool saveAudioOn = false;
    double saveAudioOpacity = 0.5;
};
inline constexpr qint64 LXCCHistoryMaxEntriesMinimum = 1;
inline constexpr qint64 LXCCHistoryMaxEntriesMaximum = 5000;
LXCCHistorySettingsControls LXCCHistorySettingsControlsFor(bool historyEnabled, qint64 retentionDays,
                                                           qint64 maxEntries, bool saveAudioStored);

// The recording shortcut's select: the titles of the stored recorded combinations, the current shortcut's
// name, and the identifier a chosen title stands for (empty when none).
QStringList LXCCCustomShortcutTitles();
QString LXCCShortcutDisplayName();
QString LXCCShortcutIdentifierForTitle(const QString &title);
// Whether the stored shortcut is a recorded combination.
bool LXCCCurrentShortcutIsRecorded();

// Whether a switch row bound to this key is on: the cue, ducking and streaming rules, and
// "on unless stored off" for any other key.
bool LXCCSoundOptionEnabled(const QString &defaultsKey);
