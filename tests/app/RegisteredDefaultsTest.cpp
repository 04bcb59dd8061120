/*
 * Checks the table of registered defaults. Registration makes text, flag, number, list and
 * per-provider values readable from a fresh domain, and the base URLs keep their fixed path
 * suffixes. Registered values never reach the stored preferences file. A stored empty text yields
 * the call site's fallback, while the registered value stays reachable through its own helper.
 * Every test that reads the domain calls LXRegisterDefaults first and shares the standard domain
 * through the helper below.
 */
#include "app/LXRegisteredDefaults.h"

#include "audio/LXSystemVolumeController.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "settings/LXSettingsAccess.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

platform::Defaults &standard() {
    return platform::Defaults::standard();
}

} // namespace

TEST(RegisteredDefaults, fresh_domain_reads_registered_values_of_every_kind) {
    LXRegisterDefaults();

    // The count pins the size of the registered table, so adding or removing a default changes
    // this number.
    EXPECT_EQ(LXRegisteredDefaultValues().size(), 62);
    EXPECT_EQ(standard().string(LXTranscribeProviderDefaultsKey), "apple-speech");
    EXPECT_EQ(standard().string(LXChatProviderDefaultsKey), "aliyun-qwen");
    EXPECT_EQ(standard().string(LXTranscribeModelDefaultsKey), "macOS Speech");
    EXPECT_EQ(standard().string(LXShortcutPreferenceKey), "right-control");
    EXPECT_EQ(standard().boolean(LXShowApplicationInDockDefaultsKey), true);
    EXPECT_EQ(standard().boolean(LXSystemVolumeDuckingEnabledDefaultsKey), false);
    EXPECT_EQ(standard().integer(LXPolishLevelDefaultsKey), 1);
    EXPECT_EQ(standard().list(LXCustomShortcutsPreferenceKey), QVariantList());
    // Older builds kept the temperature as text; readers convert it themselves.
    EXPECT_EQ(standard().object(LXTranscribeTemperatureDefaultsKey).typeId(), QMetaType::QString);
    EXPECT_EQ(standard().string(LXTranscribeTemperatureDefaultsKey), "0");
    // Provider keys are built from a provider name and a field; the second local provider is
    // registered with an empty base URL, which reads back as "".
    EXPECT_EQ(standard().string(LXTranscribeProviderDefaultsKeyFor("lx-local-a", LXProviderBaseURLField)),
              "http://127.0.0.1:8765");
    EXPECT_EQ(standard().string(LXTranscribeProviderDefaultsKeyFor("lx-local-b", LXProviderBaseURLField)),
              "");
    EXPECT_EQ(standard().string(LXChatProviderDefaultsKeyFor("volcengine-ark", LXProviderModelField)),
              "doubao-seed-1-6-flash-250715");
    // Only the suffix is checked, so the host of the membership service is free to change without
    // breaking this test.
    EXPECT_TRUE(standard().string(LXMembershipAPIBaseURLDefaultsKey).endsWith("/api"));
}

TEST(RegisteredDefaults, base_urls_carry_their_fixed_paths) {
    // Reads the registered table itself rather than the domain, so no registration is needed here.
    const QVariantMap values = LXRegisteredDefaultValues();
    const struct {
        QString key;
        QString suffix;
    } rows[] = {
        {LXBaseURLDefaultsKey, "/compatible-mode/v1"},
        {LXChatBaseURLDefaultsKey, "/compatible-mode/v1"},
        {LXTranscribeProviderDefaultsKeyFor("groq", LXProviderBaseURLField), "/openai"},
        {LXTranscribeProviderDefaultsKeyFor("mimo", LXProviderBaseURLField), "/v1"},
        {LXChatProviderDefaultsKeyFor("openrouter", LXProviderBaseURLField), "/api/v1"},
        {LXChatProviderDefaultsKeyFor("volcengine-ark", LXProviderBaseURLField), "/api/v3"},
    };
    for (const auto &row : rows) {
        const QString url = values.value(row.key).toString();
        // Both the scheme and the suffix must hold; on failure the message names the key and the
        // URL it found.
        EXPECT_TRUE(url.startsWith("https://") && url.endsWith(row.suffix))
            << row.key.toStdString() << " " << url.toStdString();
    }
    // A service root has no path of its own.
    const QString dashScope =
        values.value(LXTranscribeProviderDefaultsKeyFor("aliyun-qwen", LXProviderBaseURLField)).toString();
    EXPECT_EQ(QUrl(dashScope).path(), "");
}

TEST(RegisteredDefaults, registration_never_reaches_the_user_file) {
    LXRegisterDefaults();
    // The one explicit write is what should reach the file; storedKeys lists only it and none of
    // the registered keys.
    standard().set(QStringLiteral("unrelated"), true);

    EXPECT_EQ(standard().storedKeys(), QStringList{"unrelated"});
    // The file is <configuration directory>/Preferences/<domain name>.json, and its raw bytes are
    // searched for one registered key name.
    QFile file(platform::configurationDirectory() + "/Preferences/" + standard().name() + ".json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("transcribeProvider")) << bytes.toStdString();
}

TEST(RegisteredDefaults, an_empty_stored_text_gives_the_call_site_fallback) {
    LXRegisterDefaults();
    standard().set(LXChatProviderDefaultsKey, QStringLiteral(""));

    // LXDefault treats the stored empty text as absent and returns its second argument instead of
    // the stored value or the registered one.
    EXPECT_EQ(LXDefault(LXChatProviderDefaultsKey, "fallback"), "fallback");
    // What a fresh installation would use, for decisions that must not depend on a
    // call site's own fallback.
    EXPECT_EQ(LXRegisteredDefaultString(LXChatProviderDefaultsKey), "aliyun-qwen");
    // The polish level is registered as the number 1, not as text, so the string helper gives ""
    // for it.
    EXPECT_EQ(LXRegisteredDefaultString(LXPolishLevelDefaultsKey), "");
}
