/*
 * Defines a fixed table of five recording cue-sound sets and the lookups that turn an identifier,
 * a title or the stored choice into a set or one of its values. The first set names system sounds.
 * The other four are built by resourceSet and name start and stop resources derived from one cue
 * name. Each lookup by identifier goes through LXRecordingSoundOptionForIdentifier, which falls
 * back to the first set, so a caller always gets a real set.
 */
#include "settings/LXRecordingSoundOptions.h"

#include "platform/Defaults.h"
#include "settings/LXHUDEntranceStyle.h"

#include <algorithm>

namespace {

// Builds a set that plays only resources: "-start" and "-stop" are appended to the cue name, so
// "cue-1-minimal" gives "cue-1-minimal-start" and "cue-1-minimal-stop". The system-sound keys are
// left out and read back empty. The entrance style is stored as its int value.
LXRecordingSoundOption resourceSet(const char *identifier, const char *title, const char *cue,
                                   double startDuration, LXHUDEntranceStyle entrance) {
    const QString cueName = QString::fromUtf8(cue);
    return {
        {LXRecordingSoundOptionIdentifierKey, QString::fromUtf8(identifier)},
        {LXRecordingSoundOptionTitleKey, QString::fromUtf8(title)},
        {LXRecordingSoundOptionStartResourceNameKey, cueName + QStringLiteral("-start")},
        {LXRecordingSoundOptionStopResourceNameKey, cueName + QStringLiteral("-stop")},
        {LXRecordingSoundOptionStartDurationKey, startDuration},
        {LXRecordingSoundOptionEntranceStyleKey, int(entrance)},
    };
}

} // namespace

const QList<LXRecordingSoundOption> &LXRecordingSoundOptions() {
    // Built once on the first call (function-local static initialisation is thread-safe) and
    // returned by reference. The first entry must stay the default set, because lookups fall back
    // to options.first().
    static const QList<LXRecordingSoundOption> options = {
        {
            {LXRecordingSoundOptionIdentifierKey, LXRecordingSoundDefaultIdentifier},
            {LXRecordingSoundOptionTitleKey, QStringLiteral("1｜经典原声")},
            {LXRecordingSoundOptionSystemStartNameKey, QStringLiteral("Tink")},
            {LXRecordingSoundOptionSystemStopNameKey, QStringLiteral("Pop")},
            {LXRecordingSoundOptionStartDurationKey, 0.564},
            {LXRecordingSoundOptionEntranceStyleKey, int(LXHUDEntranceStyleSingleStage)},
        },
        resourceSet("cue-1-minimal", "2｜极简电子", "cue-1-minimal", 0.252, LXHUDEntranceStyleTwoStage),
        resourceSet("cue-2-chime", "3｜清脆 Chime", "cue-2-chime", 1.31, LXHUDEntranceStyleTwoStage),
        resourceSet("cue-6-analog", "4｜模拟机械", "cue-6-analog", 0.188, LXHUDEntranceStyleSingleStage),
        resourceSet("cue-3-bubble", "5｜轻巧气泡", "cue-3-bubble", 0.211, LXHUDEntranceStyleSingleStage),
    };
    return options;
}

LXRecordingSoundOption LXRecordingSoundOptionForIdentifier(const QString &identifier) {
    const QList<LXRecordingSoundOption> &options = LXRecordingSoundOptions();
    // An empty identifier skips the scan. Both an empty and an unmatched identifier reach the
    // fallback below, so "cue-9" returns the "system-tink-pop" set.
    if (!identifier.isEmpty()) {
        for (const LXRecordingSoundOption &option : options) {
            if (option.value(LXRecordingSoundOptionIdentifierKey).toString() == identifier)
                return option;
        }
    }
    return options.first();
}

QStringList LXRecordingSoundOptionTitles() {
    QStringList titles;
    for (const LXRecordingSoundOption &option : LXRecordingSoundOptions()) {
        const QString title = option.value(LXRecordingSoundOptionTitleKey).toString();
        if (!title.isEmpty())
            titles.append(title);
    }
    return titles;
}

QString LXRecordingSoundIdentifierForTitle(const QString &title) {
    // Older builds called the first set "1｜Mac 原声".
    if (title == QStringLiteral("1｜Mac 原声"))
        return LXRecordingSoundDefaultIdentifier;
    const QString wanted = title.isNull() ? QStringLiteral("") : title;
    for (const LXRecordingSoundOption &option : LXRecordingSoundOptions()) {
        if (option.value(LXRecordingSoundOptionTitleKey).toString() == wanted)
            return option.value(LXRecordingSoundOptionIdentifierKey).toString();
    }
    return QStringLiteral("");
}

QString LXRecordingSoundTitleForIdentifier(const QString &identifier) {
    const QString title =
        LXRecordingSoundOptionForIdentifier(identifier).value(LXRecordingSoundOptionTitleKey).toString();
    return title.isNull() ? QStringLiteral("") : title;
}

QString LXRecordingSoundSelectedIdentifier() {
    const QString stored = platform::Defaults::standard().string(LXRecordingSoundSelectionDefaultsKey);
    return LXRecordingSoundOptionForIdentifier(stored).value(LXRecordingSoundOptionIdentifierKey).toString();
}

double LXRecordingSoundStartDurationForIdentifier(const QString &identifier) {
    const double seconds = LXRecordingSoundOptionForIdentifier(identifier)
                               .value(LXRecordingSoundOptionStartDurationKey)
                               .toDouble();
    return std::max(0.0, seconds);
}

int LXRecordingSoundEntranceStyleForIdentifier(const QString &identifier) {
    const int style =
        LXRecordingSoundOptionForIdentifier(identifier).value(LXRecordingSoundOptionEntranceStyleKey).toInt();
    // Any stored style other than two-stage, including a missing key read as 0, becomes
    // single-stage, so callers only ever see these two values.
    return style == LXHUDEntranceStyleTwoStage ? LXHUDEntranceStyleTwoStage : LXHUDEntranceStyleSingleStage;
}

LXRecordingSoundCueNames LXRecordingSoundCueNamesForOption(const LXRecordingSoundOption &option, bool start) {
    // Only the keys for the requested phase are read, and the key a set lacks gives an empty text.
    // So "cue-2-chime" with start=true yields resource "cue-2-chime-start" and an empty system
    // name, while the default set yields system "Tink" and an empty resource.
    return {
        option
            .value(start ? LXRecordingSoundOptionStartResourceNameKey
                         : LXRecordingSoundOptionStopResourceNameKey)
            .toString(),
        option
            .value(start ? LXRecordingSoundOptionSystemStartNameKey : LXRecordingSoundOptionSystemStopNameKey)
            .toString()};
}
