/*
 * Tests the mapping functions behind the features page. Each takes stored settings, read from the
 * standard defaults store or passed as arguments, and returns what a control shows or what should
 * be stored. Table-driven cases remove the relevant keys before setting any, so each case starts
 * from a known store. The cases cover appearance, the raw and paste output pair, history controls,
 * switch rows with their own fallbacks, and shortcut titles.
 */
#include "audio/LXSystemVolumeController.h"
#include "controlcenter/features/LXCCFeaturesSettings.h"
#include "platform/Defaults.h"
#include "settings/LXRecordingShortcuts.h"
#include "settings/LXSettingsKeys.h"

#include <QVariantList>

#include <gtest/gtest.h>

namespace {

// Shared by all tests; each case clears the keys it uses before it sets them.
platform::Defaults &defaults() {
    return platform::Defaults::standard();
}

TEST(FeaturesSettings, AppearanceSettingsMapToSegmentsAndModes) {
    struct Case {
        QString stored;
        int segment;
        platform::AppearanceMode mode;
    };
    // Only exact lowercase "light", "dark" and "system" are recognised; empty, "Dark" and "auto"
    // all fall back to segment 0 and system mode.
    for (const Case &c : {
             Case{QStringLiteral("light"), 1, platform::AppearanceMode::Light},
             Case{QStringLiteral("dark"), 2, platform::AppearanceMode::Dark},
             Case{QStringLiteral("system"), 0, platform::AppearanceMode::System},
             Case{QString(), 0, platform::AppearanceMode::System},
             Case{QStringLiteral("Dark"), 0, platform::AppearanceMode::System},
             Case{QStringLiteral("auto"), 0, platform::AppearanceMode::System},
         }) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(LXCCAppearanceSegmentForSetting(c.stored), c.segment);
        EXPECT_EQ(LXCCAppearanceModeForSetting(c.stored), c.mode);
    }
    // The reverse mapping stores "system" for segments outside 0 to 2.
    for (const auto &[segment, stored] :
         {std::pair{0, "system"}, {1, "light"}, {2, "dark"}, {-1, "system"}, {3, "system"}})
        EXPECT_EQ(LXCCAppearanceSettingForSegment(segment), QString::fromLatin1(stored)) << segment;
}

TEST(FeaturesSettings, TheOutputPairIsAlwaysExactlyOneChoiceAndRawWins) {
    struct Case {
        std::optional<bool> raw;
        std::optional<bool> paste;
        bool polished;
    };
    for (const Case &c : {
             Case{std::nullopt, std::nullopt, true},
             Case{false, false, true},
             Case{true, true, false},
             Case{true, false, false},
             Case{false, true, true},
         }) {
        SCOPED_TRACE(testing::Message() << "raw " << c.raw.value_or(-1) << " paste " << c.paste.value_or(-1));
        // Both keys are removed first, so a value missing in a case is really absent.
        defaults().remove(LXRawTranscriptOnlyDefaultsKey);
        defaults().remove(LXPasteAfterCopyDefaultsKey);
        if (c.raw)
            defaults().set(LXRawTranscriptOnlyDefaultsKey, *c.raw);
        if (c.paste)
            defaults().set(LXPasteAfterCopyDefaultsKey, *c.paste);
        // Normalizing rewrites the paste key to match: polished is true unless raw is stored true.
        // Raw true with paste true gives polished false and paste stored false; nothing stored
        // gives polished.
        const LXCCOutputModes modes = LXCCNormalizeStoredOutputModes();
        EXPECT_EQ(modes.polished, c.polished);
        EXPECT_NE(modes.polished, modes.raw);
        EXPECT_EQ(defaults().boolean(LXPasteAfterCopyDefaultsKey), std::optional<bool>(c.polished));
    }
}

TEST(FeaturesSettings, HistoryControlsFollowWhetherHistoryIsOn) {
    struct Case {
        bool enabled;
        qint64 days;
        qint64 maxEntries;
        bool saveAudioStored;
        LXCCHistorySettingsControls expected;
    };
    // Fields in order: retention title, max entries, whether max entries is enabled, whether
    // save-audio is enabled, whether it is on, and its opacity. With history on, 7 and 3 days both
    // show "一周" and 400 shows "永久"; max entries 0 rises to 1 and 9000 falls to 5000.
    for (const Case &c : {
             Case{true, 7, 200, true, {QStringLiteral("一周"), 200, true, true, true, 1.0}},
             Case{true, 3, 0, false, {QStringLiteral("一周"), 1, true, true, false, 1.0}},
             Case{true, 400, 9000, true, {QStringLiteral("永久"), 5000, true, true, true, 1.0}},
             Case{false, 7, 200, true, {QStringLiteral("永不"), 200, false, false, false, 0.5}},
             Case{false, 0, 200, false, {QStringLiteral("永不"), 200, false, false, false, 0.5}},
         }) {
        SCOPED_TRACE(testing::Message() << c.enabled << " " << c.days << " " << c.maxEntries);
        // With history off the title is "永不", max entries is passed through unchanged, everything
        // is disabled, and save-audio is off even when stored on, at opacity 0.5.
        const LXCCHistorySettingsControls got =
            LXCCHistorySettingsControlsFor(c.enabled, c.days, c.maxEntries, c.saveAudioStored);
        EXPECT_EQ(got.retentionTitle, c.expected.retentionTitle);
        EXPECT_EQ(got.maxEntries, c.expected.maxEntries);
        EXPECT_EQ(got.maxEntriesEnabled, c.expected.maxEntriesEnabled);
        EXPECT_EQ(got.saveAudioEnabled, c.expected.saveAudioEnabled);
        EXPECT_EQ(got.saveAudioOn, c.expected.saveAudioOn);
        EXPECT_DOUBLE_EQ(got.saveAudioOpacity, c.expected.saveAudioOpacity);
    }
}

TEST(FeaturesSettings, SwitchRowsReadTheirKeysWithTheirOwnFallbacks) {
    struct Case {
        QString key;
        QVariant stored;
        QString soundMode;
        bool on;
    };
    const QString stop = LXRecordingStopSoundEnabledDefaultsKey;
    for (const Case &c : {
             // The stop cue: a stored switch wins over the older mode, which decides alone.
             Case{stop, QVariant(), QString(), true},
             Case{stop, QVariant(), QStringLiteral("start-only"), false},
             Case{stop, QVariant(), QStringLiteral("start-stop"), true},
             Case{stop, true, QStringLiteral("start-only"), true},
             Case{stop, false, QStringLiteral("start-stop"), false},
             Case{LXRecordingStartSoundEnabledDefaultsKey, QVariant(), QString(), true},
             Case{LXRecordingStartSoundEnabledDefaultsKey, QStringLiteral("NO"), QString(), false},
             // Ducking is off until asked for; streaming is on until switched off.
             Case{LXSystemVolumeDuckingEnabledDefaultsKey, QVariant(), QString(), false},
             Case{LXSystemVolumeDuckingEnabledDefaultsKey, 1, QString(), true},
             Case{LXAliyunStreamingTranscriptionEnabledDefaultsKey, QVariant(), QString(), true},
             Case{LXVolcengineStreamingTranscriptionEnabledDefaultsKey, false, QString(), false},
         }) {
        SCOPED_TRACE(
            (c.key + QLatin1Char(' ') + c.stored.toString() + QLatin1Char(' ') + c.soundMode).toStdString());
        // The row key and the sound mode are both removed each case, so every fallback is tested
        // with nothing stored.
        defaults().remove(c.key);
        defaults().remove(LXRecordingSoundModeDefaultsKey);
        if (c.stored.isValid())
            defaults().set(c.key, c.stored);
        if (!c.soundMode.isEmpty())
            defaults().set(LXRecordingSoundModeDefaultsKey, c.soundMode);
        // The string "NO" reads as false and the integer 1 as true.
        EXPECT_EQ(LXCCSoundOptionEnabled(c.key), c.on);
    }
}

TEST(FeaturesSettings, ShortcutTitlesNameBuiltInAndRecordedShortcuts) {
    LXShortcutSaveCustomRecords(QVariantList{
        QVariantMap{{QStringLiteral("identifier"), QStringLiteral("custom-40-6144")},
                    {QStringLiteral("title"), QStringLiteral("⌃⌥K")},
                    {QStringLiteral("keyCode"), 40},
                    {QStringLiteral("modifiers"), 6144}},
        // No title: never offered, never chosen.
        QVariantMap{{QStringLiteral("identifier"), QStringLiteral("custom-1-256")},
                    {QStringLiteral("keyCode"), 1},
                    {QStringLiteral("modifiers"), 256}},
    });
    // Only the titled record is offered, its Mac-style title shown in PC wording.
    EXPECT_EQ(LXCCCustomShortcutTitles(), QStringList{QStringLiteral("Ctrl+Alt+K")});
    // Lookup takes both the current titles and the Mac-style ones; a title with no record and the
    // empty title both give an empty identifier.
    for (const auto &[title, identifier] : {
             std::pair{QStringLiteral("右 Alt"), QStringLiteral("right-option")},
             // The titles of earlier versions, shown and stored, still name their shortcut.
             {QStringLiteral("右 Option"), QStringLiteral("right-option")},
             {QStringLiteral("Ctrl+Alt+K"), QStringLiteral("custom-40-6144")},
             {QStringLiteral("⌃⌥K"), QStringLiteral("custom-40-6144")},
             {QStringLiteral("⌘A"), QString()},
             {QString(), QString()},
         })
        EXPECT_EQ(LXCCShortcutIdentifierForTitle(title), identifier) << title.toStdString();

    // "fn" is watched as Right Control and shown as such.
    defaults().remove(LXShortcutPreferenceKey);
    // With no preference stored the display is "右 Ctrl" and it does not count as recorded; storing
    // a custom identifier shows that record's PC title and counts as recorded.
    EXPECT_EQ(LXCCShortcutDisplayName(), QStringLiteral("右 Ctrl"));
    EXPECT_FALSE(LXCCCurrentShortcutIsRecorded());
    defaults().set(LXShortcutPreferenceKey, QStringLiteral("custom-40-6144"));
    EXPECT_EQ(LXCCShortcutDisplayName(), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_TRUE(LXCCCurrentShortcutIsRecorded());
}

} // namespace
