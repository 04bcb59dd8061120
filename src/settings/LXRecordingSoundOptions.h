#pragma once

#include "settings/LXSettingsKeys.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The five cue-sound sets that mark the start and end of a recording. Nothing is played
// here: the session controller plays the cues the selected set names.
using LXRecordingSoundOption = QVariantMap;

inline const QString LXRecordingSoundOptionIdentifierKey = QStringLiteral("identifier");
inline const QString LXRecordingSoundOptionTitleKey = QStringLiteral("title");
inline const QString LXRecordingSoundOptionSystemStartNameKey = QStringLiteral("systemStartName");
inline const QString LXRecordingSoundOptionSystemStopNameKey = QStringLiteral("systemStopName");
inline const QString LXRecordingSoundOptionStartResourceNameKey = QStringLiteral("startResourceName");
inline const QString LXRecordingSoundOptionStopResourceNameKey = QStringLiteral("stopResourceName");
inline const QString LXRecordingSoundOptionStartDurationKey = QStringLiteral("startDuration");
inline const QString LXRecordingSoundOptionEntranceStyleKey = QStringLiteral("entranceStyle");

inline const QString LXRecordingSoundDefaultIdentifier = QStringLiteral("system-tink-pop");

const QList<LXRecordingSoundOption> &LXRecordingSoundOptions();
// The set with this identifier; the default set for an empty or unknown one.
LXRecordingSoundOption LXRecordingSoundOptionForIdentifier(const QString &identifier);
QStringList LXRecordingSoundOptionTitles();
// Exact title comparison; the empty text when none matches.
QString LXRecordingSoundIdentifierForTitle(const QString &title);
QString LXRecordingSoundTitleForIdentifier(const QString &identifier);
// The stored choice resolved to an existing set.
QString LXRecordingSoundSelectedIdentifier();
// Seconds, never below 0.
double LXRecordingSoundStartDurationForIdentifier(const QString &identifier);
// 0 single-stage or 1 two-stage (LXHUDEntranceStyle).
int LXRecordingSoundEntranceStyleForIdentifier(const QString &identifier);

// The names a set gives its start or stop cue: a sound resource of ours, or a system
// sound; the one it does not use is empty.
struct LXRecordingSoundCueNames {
    QString resource;
    QString system;
};
LXRecordingSoundCueNames LXRecordingSoundCueNamesForOption(const LXRecordingSoundOption &option, bool start);
