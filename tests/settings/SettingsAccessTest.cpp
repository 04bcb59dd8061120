/*
 * Checks that LXDefault returns a stored value as text when it is a non-empty string, a
 * whitespace-only string, a number or a registered string. An empty string, a boolean and a
 * missing key give the fallback. Also checks the fixed values returned by the build switches.
 */
#include "settings/LXSettingsAccess.h"

#include "platform/Defaults.h"

#include <gtest/gtest.h>

TEST(LXDefault, ReturnsTheStoredTextOrTheFallback) {
    platform::Defaults &d = platform::Defaults::standard();
    d.set(QStringLiteral("empty"), QStringLiteral(""));
    d.set(QStringLiteral("spaces"), QStringLiteral("  "));
    d.set(QStringLiteral("number"), 3);
    d.set(QStringLiteral("flag"), true);
    d.registerDefaults({{QStringLiteral("registered"), QStringLiteral("r")}});

    struct Row {
        const char *key;
        QString fallback;
        QString expected;
    };
    const Row rows[] = {
        {"empty", "fb", "fb"},
        {"spaces", "fb", "  "},
        {"number", "fb", "3"},
        {"flag", "fb", "fb"},
        {"registered", "fb", "r"},
        {"missing", "fb", "fb"},
        {"missing", QString(), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        const QString value = LXDefault(QString::fromLatin1(row.key), row.fallback);
        EXPECT_EQ(value, row.expected);
        // Comparing isNull catches a null fallback turned into an empty string: the missing key
        // with a null fallback must return null, not an empty text.
        EXPECT_EQ(value.isNull(), row.expected.isNull());
    }
}

TEST(BuildSwitches, HaveTheirFixedValues) {
    EXPECT_TRUE(LXDeveloperDiagnosticsEnabled());
    EXPECT_EQ(LXDeveloperDiagnosticsBuildProfile(), QStringLiteral("internal"));
    EXPECT_EQ(LXDeveloperDiagnosticsSchemaVersion(), QStringLiteral("1"));
    EXPECT_FALSE(LXBundledLocalProvidersVisible());
}
