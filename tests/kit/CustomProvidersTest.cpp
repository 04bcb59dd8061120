/*
 * Tests how custom provider records are read back from platform::Defaults and named.
 * LXCCStoredCustomProviderRecords trims and lower-cases ids, trims names and drops entries that
 * break the rules. It writes the cleaned list back under the same key only when something was
 * dropped or the stored value was not a list. LXCCProviderDisplayName returns the stored name for
 * a custom id. Both tests use the shared standard store and remove their keys at the end.
 */
#include "kit/LXCCCustomProviders.h"
#include "kit/LXCCProviderNames.h"
#include "platform/Defaults.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

QString u(const char *text) {
    return QString::fromUtf8(text);
}

QVariantMap record(const QVariant &identifier, const QVariant &name) {
    return {{"id", identifier}, {"name", name}};
}

platform::Defaults &defaults() {
    return platform::Defaults::standard();
}

TEST(CustomProviders, StoredRecordsAreCleanedAndDamageIsWrittenBack) {
    // A 201-character name, which cleaning drops as too long.
    const QString longName(201, u'名');
    const struct {
        const char *what;
        QVariant stored; // invalid: nothing stored
        QList<LXCCCustomProviderRecord> records;
        bool rewritten;
    } cases[] = {
        {"nothing stored", QVariant(), {}, false},
        {"not a list", u("custom-a"), {}, true},
        {"only trimmed and lower-cased",
         QVariantList{record(u(" Custom-A "), u(" 我的渠道 ")), record(u("custom-b"), u("Acme"))},
         {{u("custom-a"), u("我的渠道")}, {u("custom-b"), u("Acme")}},
         false},
        {"dropped records",
         QVariantList{u("custom-x"),                      // not a record
                      record(u("custom"), u("Plain")),    // the bare custom id
                      record(u("openai"), u("Not mine")), // no custom- prefix
                      record(u("custom-a"), u("  ")),     // blank name
                      record(u("custom-b"), longName),    // name too long
                      record(7, u("Number id")),          // id of another kind
                      record(u("custom-c"), u("Acme")),   // kept
                      record(u("CUSTOM-C"), u("Other")),  // repeated id
                      record(u("custom-d"), u("ACME "))}, // repeated name, ignoring case
         {{u("custom-c"), u("Acme")}},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The boolean picks one of two keys. The next test shows names under the true key win over
        // those under false.
        const QString key = LXCCCustomProviderDefaultsKey(true);
        defaults().set(key, c.stored);
        EXPECT_EQ(LXCCStoredCustomProviderRecords(true), c.records);
        // When rewritten, the stored value must equal the kept records in the same {id, name} map
        // form. Otherwise the original value is left as it was, including an absent one.
        if (c.rewritten) {
            QVariantList cleaned;
            for (const LXCCCustomProviderRecord &kept : c.records)
                cleaned.append(record(kept.identifier, kept.name));
            EXPECT_EQ(defaults().object(key), QVariant(cleaned));
        } else {
            EXPECT_EQ(defaults().object(key), c.stored);
        }
    }
    // Removes the key so the shared store carries nothing into other tests.
    defaults().remove(LXCCCustomProviderDefaultsKey(true));
}

// The stored name stands for the provider wherever the Control Center names it; recognition
// records are searched before polishing ones.
TEST(CustomProviders, DisplayNameIsTheStoredName) {
    defaults().set(LXCCCustomProviderDefaultsKey(true), QVariantList{record(u("custom-shared"), u("听写云")),
                                                                     record(u("custom-asr"), u("Acme ASR"))});
    defaults().set(
        LXCCCustomProviderDefaultsKey(false),
        QVariantList{record(u("custom-shared"), u("润色云")), record(u("custom-llm"), u("我的模型"))});
    // Lookups trim and ignore case, as ' CUSTOM-LLM ' shows. An id with no record and the bare
    // custom id both fall back to a generic label, and a non-custom id keeps its own name.
    const struct {
        const char *provider;
        const char *name;
    } cases[] = {
        {"custom-asr", "Acme ASR"},    {" CUSTOM-LLM ", "我的模型"}, {"custom-shared", "听写云"},
        {"custom-gone", "自定义渠道"}, {"custom", "自定义渠道"},     {"openai", "OpenAI"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCCProviderDisplayName(u(c.provider)), u(c.name)) << c.provider;
    // The name-only lookup returns an empty string for an id with no record, unlike the display
    // name, which falls back.
    EXPECT_EQ(LXCCCustomProviderNameForIdentifier(u("custom-gone")), u(""));
    defaults().remove(LXCCCustomProviderDefaultsKey(true));
    defaults().remove(LXCCCustomProviderDefaultsKey(false));
}

} // namespace
