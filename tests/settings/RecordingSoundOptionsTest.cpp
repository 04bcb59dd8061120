/*
 * Checks the recording-sound option table. Each of its five identifiers resolves to its own
 * option, title, start duration and entrance style, and an unknown, differently cased, empty or
 * null identifier falls back to the system-tink-pop entry. The first option names system sounds,
 * while the others name start and stop resources built from their identifier. Titles map back to
 * identifiers only on an exact match, and the selection stored in platform defaults resolves to a
 * known identifier or to the default one.
 */
#include "settings/LXRecordingSoundOptions.h"

#include "platform/Defaults.h"

#include <gtest/gtest.h>

TEST(RecordingSoundOptions, TableLookupsWithFallbacks) {
    // Each row pairs an input identifier with what every lookup must return for it. resolved is
    // the identifier the chosen option carries, and it differs from the input only when the lookup
    // falls back.
    struct Row {
        QString identifier;
        const char *resolved;
        const char *title;
        double startDuration;
        int entranceStyle;
    };
    const Row rows[] = {
        {QStringLiteral("system-tink-pop"), "system-tink-pop", "1｜经典原声", 0.564, 0},
        {QStringLiteral("cue-1-minimal"), "cue-1-minimal", "2｜极简电子", 0.252, 1},
        {QStringLiteral("cue-2-chime"), "cue-2-chime", "3｜清脆 Chime", 1.31, 1},
        {QStringLiteral("cue-6-analog"), "cue-6-analog", "4｜模拟机械", 0.188, 0},
        {QStringLiteral("cue-3-bubble"), "cue-3-bubble", "5｜轻巧气泡", 0.211, 0},
        {QStringLiteral("unknown"), "system-tink-pop", "1｜经典原声", 0.564, 0},
        {QStringLiteral("CUE-2-CHIME"), "system-tink-pop", "1｜经典原声", 0.564, 0},
        {QStringLiteral(""), "system-tink-pop", "1｜经典原声", 0.564, 0},
        {QString(), "system-tink-pop", "1｜经典原声", 0.564, 0},
    };
    // The lookup is case-sensitive: CUE-2-CHIME falls back to the default rather than matching
    // cue-2-chime. The empty and the null string both fall back too, so every lookup returns a
    // real entry.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.identifier.toStdString());
        const LXRecordingSoundOption option = LXRecordingSoundOptionForIdentifier(row.identifier);
        EXPECT_EQ(option.value(LXRecordingSoundOptionIdentifierKey), QString::fromUtf8(row.resolved));
        EXPECT_EQ(LXRecordingSoundTitleForIdentifier(row.identifier), QString::fromUtf8(row.title));
        EXPECT_DOUBLE_EQ(LXRecordingSoundStartDurationForIdentifier(row.identifier), row.startDuration);
        EXPECT_EQ(LXRecordingSoundEntranceStyleForIdentifier(row.identifier), row.entranceStyle);
    }
}

TEST(RecordingSoundOptions, SystemSetNamesSystemSoundsAndTheOthersResources) {
    const QList<LXRecordingSoundOption> &options = LXRecordingSoundOptions();
    // Only index 0 carries system sound names. Indexes 1 to 4 build their resource names from
    // their identifier, so cue-1-minimal gives cue-1-minimal-start and cue-1-minimal-stop.
    ASSERT_EQ(options.size(), 5);
    EXPECT_EQ(options[0].value(LXRecordingSoundOptionSystemStartNameKey), QStringLiteral("Tink"));
    EXPECT_EQ(options[0].value(LXRecordingSoundOptionSystemStopNameKey), QStringLiteral("Pop"));
    EXPECT_FALSE(options[0].contains(LXRecordingSoundOptionStartResourceNameKey));
    for (qsizetype i = 1; i < options.size(); ++i) {
        const QString id = options[i].value(LXRecordingSoundOptionIdentifierKey).toString();
        EXPECT_EQ(options[i].value(LXRecordingSoundOptionStartResourceNameKey),
                  id + QStringLiteral("-start"));
        EXPECT_EQ(options[i].value(LXRecordingSoundOptionStopResourceNameKey), id + QStringLiteral("-stop"));
        EXPECT_FALSE(options[i].contains(LXRecordingSoundOptionSystemStartNameKey));
    }
}

TEST(RecordingSoundOptions, TitlesMapBackOnlyWhenExact) {
    const QStringList titles = LXRecordingSoundOptionTitles();
    ASSERT_EQ(titles.size(), 5);
    for (const QString &title : titles)
        EXPECT_EQ(LXRecordingSoundTitleForIdentifier(LXRecordingSoundIdentifierForTitle(title)), title);
    // This title uses an ASCII bar instead of the full-width one, so it matches nothing and yields
    // the empty string, not the default identifier.
    EXPECT_EQ(LXRecordingSoundIdentifierForTitle(QStringLiteral("3|清脆 Chime")), QStringLiteral(""));
    // The first set's title of older builds.
    EXPECT_EQ(LXRecordingSoundIdentifierForTitle(QStringLiteral("1｜Mac 原声")),
              LXRecordingSoundDefaultIdentifier);
    EXPECT_EQ(LXRecordingSoundIdentifierForTitle(QString()), QStringLiteral(""));
}

TEST(RecordingSoundOptions, SelectedIdentifierResolvesTheStoredChoice) {
    platform::Defaults &d = platform::Defaults::standard();
    // Expects the selection key to be unset in the standard defaults at this point, so the default
    // identifier comes back.
    EXPECT_EQ(LXRecordingSoundSelectedIdentifier(), LXRecordingSoundDefaultIdentifier);
    d.set(LXRecordingSoundSelectionDefaultsKey, QStringLiteral("cue-3-bubble"));
    EXPECT_EQ(LXRecordingSoundSelectedIdentifier(), QStringLiteral("cue-3-bubble"));
    // A stored identifier that is not in the table, and an empty one, both resolve to
    // system-tink-pop rather than being returned as stored.
    for (const QString &stored : {QStringLiteral("retired-set"), QStringLiteral("")}) {
        d.set(LXRecordingSoundSelectionDefaultsKey, stored);
        EXPECT_EQ(LXRecordingSoundSelectedIdentifier(), QStringLiteral("system-tink-pop"));
    }
}
