/*
 * Tests LXCredentialStore, which keeps every provider API key in one JSON item in the keychain,
 * and LXProviderKeychainBackingStore, which turns keychain statuses into store errors. The fixture
 * wraps a fresh in-memory keychain in a real backing store and shares the standard defaults. Its
 * item() and setItem() helpers read and seed the raw JSON bytes directly. The cases cover key
 * naming rules, parsing and encoding of the item, tombstones left by cleared keys, root-key
 * fallbacks, read-back checks after writes, keychain failures, migration of legacy keys out of the
 * defaults, and redaction of every key the store sees.
 */
#include "settings/LXCredentialStore.h"
#include "settings/LXProviderKeychainBackingStore.h"

#include "platform/Defaults.h"
#include "platform/SecretRedaction.h"
#include "support/InMemoryKeychain.h"

#include <gtest/gtest.h>

using platform::InMemoryKeychain;

namespace {

constexpr auto kTranscribe = LXProviderCredentialPurposeTranscribe;
constexpr auto kChat = LXProviderCredentialPurposeChat;

// Builds QStrings from UTF-8 literals, so expected messages with non-ASCII text compare correctly.
QString q(const char *text) {
    return QString::fromUtf8(text);
}

class CredentialStoreTest : public testing::Test {
protected:
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    platform::Defaults &defaults = platform::Defaults::standard();
    // The store is declared after keychain and defaults. Members initialize in declaration order,
    // so both exist when the store is built.
    LXCredentialStore store{
        std::make_shared<LXProviderKeychainBackingStore>(LXCredentialStoreService, keychain), defaults};

    // Reads the stored bytes directly, without going through the store or its cache. An empty
    // optional means no item exists.
    std::optional<QByteArray> item() const {
        return keychain->item(LXCredentialStoreService, LXCredentialStoreAccount);
    }
    void setItem(const QByteArray &json) {
        keychain->setItem(LXCredentialStoreService, LXCredentialStoreAccount, json);
    }
};

// A provider key is chatProvider or transcribeProvider, then a non-empty name of letters, digits,
// '-' or '_', then apiKey. The match is exact and case-sensitive, so dots, spaces, a trailing
// newline or a capital first letter all fail. Legacy keys are those plus the three root names.
// Non-string values such as null or 42 are neither.
TEST(CredentialStoreKeys, ClassifiesStorageKeys) {
    struct Case {
        QVariant key;
        bool legacy;
        bool provider;
    };
    const Case cases[] = {
        {q("apiKey"), true, false},
        {q("transcribeAPIKey"), true, false},
        {q("chatAPIKey"), true, false},
        {q("chatProvider.deepseek.apiKey"), true, true},
        {q("transcribeProvider.custom-0f3a_B.apiKey"), true, true},
        {q("chatProvider..apiKey"), false, false},
        {q("chatProvider.dee.pseek.apiKey"), false, false},
        {q("chatProvider.deep seek.apiKey"), false, false},
        {q("chatProvider.deepseek.apiKey\n"), false, false},
        {q("ChatProvider.deepseek.apiKey"), false, false},
        {q("polishProvider.deepseek.apiKey"), false, false},
        {q(""), false, false},
        {QVariant(), false, false},
        {QVariant(42), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toString().toStdString());
        EXPECT_EQ(LXCredentialStore::isLegacyCredentialDefaultsKey(c.key), c.legacy);
        EXPECT_EQ(LXCredentialStore::isProviderCredentialKey(c.key), c.provider);
    }

    // The name is trimmed and lowercased, so " DeepSeek\n" gives deepseek. A purpose other than
    // chat, here 7, maps to transcribe. An empty name still yields a key, but one that
    // isProviderCredentialKey rejects.
    EXPECT_EQ(LXCredentialStore::credentialKeyForProvider(q(" DeepSeek\n"), kChat),
              q("chatProvider.deepseek.apiKey"));
    EXPECT_EQ(LXCredentialStore::credentialKeyForProvider(q("openai"), LXProviderCredentialPurpose(7)),
              q("transcribeProvider.openai.apiKey"));
    EXPECT_EQ(LXCredentialStore::credentialKeyForProvider(QString(), kTranscribe),
              q("transcribeProvider..apiKey"));
}

// Code 3 means a version that is missing or not 1. It is checked before credentials, so a
// version-2 item with no credentials gives 3, not 2. Code 2 covers empty or non-object data,
// credentials that are missing or not an object, invalid names or blank or non-string values, and
// tombstones that are not an array of provider keys or that name a key still present in
// credentials. The last two rows show a string "1", a 1.0 version, extra fields and repeated
// tombstones are all accepted.
TEST(CredentialStorePayload, DecodesOnlyWellFormedItems) {
    struct Case {
        const char *json;
        qint64 code; // 0: decodes
        const char *message;
    };
    const Case cases[] = {
        {"", 2, "Keychain 中的 Provider 凭据为空或已损坏。"},
        {"not json", 2, "Keychain 中的 Provider 凭据不是有效的数据结构。"},
        {"[1]", 2, "Keychain 中的 Provider 凭据不是有效的数据结构。"},
        {R"({"credentials":{}})", 3, "Keychain 中的 Provider 凭据版本不受支持。"},
        {R"({"credentials":{},"version":null})", 3, "Keychain 中的 Provider 凭据版本不受支持。"},
        {R"({"credentials":{},"version":2})", 3, "Keychain 中的 Provider 凭据版本不受支持。"},
        {R"({"credentials":{},"version":[1]})", 3, "Keychain 中的 Provider 凭据版本不受支持。"},
        {R"({"credentials":{},"version":true})", 3, "Keychain 中的 Provider 凭据版本不受支持。"},
        {R"({"credentials":{},"version":1e300})", 3, "Keychain 中的 Provider 凭据版本不受支持。"},
        {R"({"credentials":{},"version":-1e300})", 3, "Keychain 中的 Provider 凭据版本不受支持。"},
        {R"({"version":2})", 3, "Keychain 中的 Provider 凭据版本不受支持。"},
        {R"({"version":1})", 2, "Keychain 中的 Provider 凭据缺少 credentials 字段。"},
        {R"({"credentials":[],"version":1})", 2, "Keychain 中的 Provider 凭据缺少 credentials 字段。"},
        {R"({"credentials":{"password":"x"},"version":1})", 2, "Keychain 中的 Provider 凭据包含无效字段。"},
        {R"({"credentials":{"apiKey":""},"version":1})", 2, "Keychain 中的 Provider 凭据包含无效字段。"},
        {R"({"credentials":{"apiKey":5},"version":1})", 2, "Keychain 中的 Provider 凭据包含无效字段。"},
        {R"({"credentials":{},"tombstones":null,"version":1})", 2,
         "Keychain 中的 Provider 凭据 tombstones 字段无效。"},
        {R"({"credentials":{},"tombstones":"x","version":1})", 2,
         "Keychain 中的 Provider 凭据 tombstones 字段无效。"},
        {R"({"credentials":{},"tombstones":["apiKey"],"version":1})", 2,
         "Keychain 中的 Provider 凭据 tombstone 包含无效字段。"},
        {R"({"credentials":{"chatProvider.a.apiKey":"k"},"tombstones":["chatProvider.a.apiKey"],"version":1})",
         2, "Keychain 中的 Provider 凭据 tombstone 包含无效字段。"},
        {R"({"credentials":{},"tombstones":[3],"version":1})", 2,
         "Keychain 中的 Provider 凭据 tombstone 包含无效字段。"},
        {R"({"credentials":{"apiKey":" k "},"version":"1","extra":true})", 0, ""},
        {R"({"credentials":{},"tombstones":["chatProvider.a.apiKey","chatProvider.a.apiKey"],"version":1.0})",
         0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        platform::Error error;
        // Each failing row must fill the error's domain, code and message, so the out-parameter is
        // checked as well as the empty result.
        const auto payload = LXCredentialStore::payloadFromData(QByteArray(c.json), &error);
        if (c.code == 0) {
            EXPECT_TRUE(payload);
            continue;
        }
        EXPECT_FALSE(payload);
        EXPECT_EQ(error.domain, LXCredentialStoreErrorDomain);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, q(c.message));
    }

    // Decoded with a null error pointer. Values keep their spaces, and repeated tombstones
    // collapse into one set entry.
    const auto lenient = LXCredentialStore::payloadFromData(
        R"({"credentials":{"apiKey":" k "},"tombstones":["chatProvider.a.apiKey","chatProvider.a.apiKey"],"version":"1"})",
        nullptr);
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->credentials.value(q("apiKey")), q(" k ")) << "values are taken as stored";
    EXPECT_EQ(lenient->tombstones, QSet<QString>{q("chatProvider.a.apiKey")});
}

// Keys and tombstones come out sorted whatever order they were inserted in, and version 1 is
// always written. Equal content therefore gives equal bytes.
TEST(CredentialStorePayload, EncodesTheSameContentToTheSameBytes) {
    const QMap<QString, QString> credentials{{q("chatProvider.deepseek.apiKey"), q("sk-1")},
                                             {q("apiKey"), q("k")}};
    const QSet<QString> tombstones{q("transcribeProvider.openai.apiKey"), q("chatProvider.a.apiKey")};
    EXPECT_EQ(
        LXCredentialStore::dataForCredentials(credentials, tombstones),
        QByteArray(
            R"({"credentials":{"apiKey":"k","chatProvider.deepseek.apiKey":"sk-1"},)"
            R"("tombstones":["chatProvider.a.apiKey","transcribeProvider.openai.apiKey"],"version":1})"));
}

// With no item, a lookup returns a null key and leaves the error untouched, and it still counts as
// a loaded cache. So an absent item is a valid empty state, not a failure.
TEST_F(CredentialStoreTest, WithoutAnItemLookupsFindNothingAndTheFirstSaveCreatesIt) {
    platform::Error error;
    EXPECT_TRUE(store.credentialForProvider(q("deepseek"), kChat, &error).isNull());
    EXPECT_TRUE(error.domain.isEmpty());
    EXPECT_TRUE(store.hasLoadedProcessCache());

    // The save trims the key and lowercases the provider, which is why "  sk-1\n" under DeepSeek
    // is stored as sk-1 under deepseek. An empty tombstones array is written even on the first
    // save.
    ASSERT_TRUE(store.setCredentialForProvider(q("  sk-1\n"), q("DeepSeek"), kChat, &error));
    EXPECT_EQ(
        item(),
        QByteArray(R"({"credentials":{"chatProvider.deepseek.apiKey":"sk-1"},"tombstones":[],"version":1})"));
    EXPECT_EQ(store.credentialForProvider(q("deepseek"), kChat), q("sk-1"));
    EXPECT_EQ(store.credentialForKey(q("chatProvider.deepseek.apiKey")), q("sk-1"));
}

// Saving a blank key removes the entry and writes a tombstone for it. That provider then no longer
// falls back to the root apiKey, while providers without a tombstone still do. Saving a real key
// later lifts the tombstone.
TEST_F(CredentialStoreTest, ClearedKeyLeavesATombstoneThatBlocksEveryFallback) {
    setItem(R"({"credentials":{"apiKey":"root","transcribeProvider.openai.apiKey":"sk-o"},"version":1})");
    EXPECT_EQ(store.credentialForProvider(q("openai"), kTranscribe), q("sk-o"));

    ASSERT_TRUE(store.setCredentialForProvider(q("   "), q("openai"), kTranscribe));
    EXPECT_EQ(
        item(),
        QByteArray(R"({"credentials":{"apiKey":"root"},"tombstones":["transcribeProvider.openai.apiKey"],)"
                   R"("version":1})"));
    EXPECT_TRUE(store.credentialForProvider(q("openai"), kTranscribe).isNull());
    EXPECT_EQ(store.credentialForProvider(q("groq"), kTranscribe), q("root"));

    ASSERT_TRUE(store.setCredentialForProvider(q("sk-new"), q("openai"), kTranscribe));
    EXPECT_EQ(item(),
              QByteArray(R"({"credentials":{"apiKey":"root","transcribeProvider.openai.apiKey":"sk-new"},)"
                         R"("tombstones":[],"version":1})"));
}

// When removal by key leaves no credentials and no tombstones, the whole item is deleted, not
// written back empty.
TEST_F(CredentialStoreTest, RemovingTheLastKeyDeletesTheItemAndLiftsItsTombstone) {
    setItem(R"({"credentials":{"chatProvider.mimo.apiKey":"m"},"version":1})");
    ASSERT_TRUE(store.removeCredentialForKey(q("chatProvider.mimo.apiKey")));
    EXPECT_FALSE(item());

    // Removal by provider leaves a tombstone even though no key remains, so an item exists again.
    // The later removal by key lifts that tombstone.
    ASSERT_TRUE(store.removeCredentialForProvider(q("mimo"), kChat));
    EXPECT_TRUE(item());
    ASSERT_TRUE(store.removeCredentialForKey(q("chatProvider.mimo.apiKey")));
    EXPECT_FALSE(item()) << "a removal by key lifts the tombstone, and nothing is left";
}

// Names of the form custom- plus a suffix get no root fallback, but a bare "custom" is treated
// like any other provider. A chat lookup takes chatAPIKey before apiKey. A transcribe lookup with
// no transcribeAPIKey takes apiKey.
TEST_F(CredentialStoreTest, FallsBackToRootKeysExceptForUserDefinedProviders) {
    setItem(R"({"credentials":{"apiKey":"any","chatAPIKey":"chat-root"},"version":1})");
    struct Case {
        QString provider;
        LXProviderCredentialPurpose purpose;
        QString expected;
    };
    const Case cases[] = {
        {q("custom-0f3a"), kChat, QString()},
        {q("custom"), kChat, q("chat-root")},
        {q("groq"), kChat, q("chat-root")},
        {q("groq"), kTranscribe, q("any")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.provider.toStdString());
        EXPECT_EQ(store.credentialForProvider(c.provider, c.purpose), c.expected);
    }
}

// Each invalid name fails every call with code 1. The messages differ by path: a blank key goes
// the clear route, so its message matches removal rather than the save.
TEST_F(CredentialStoreTest, ProviderNamesThatMakeNoKeyFailWithCode1) {
    for (const QString &provider : {q("dee.pseek"), q("deep seek"), q("")}) {
        SCOPED_TRACE(provider.toStdString());
        platform::Error lookup, save, clear, remove;
        EXPECT_TRUE(store.credentialForProvider(provider, kChat, &lookup).isNull());
        EXPECT_FALSE(store.setCredentialForProvider(q("sk"), provider, kChat, &save));
        EXPECT_FALSE(store.setCredentialForProvider(q(" "), provider, kChat, &clear));
        EXPECT_FALSE(store.removeCredentialForProvider(provider, kChat, &remove));
        EXPECT_EQ(lookup.message, q("Provider 名称无效，无法读取 API Key。"));
        EXPECT_EQ(save.message, q("Provider API Key 的存储键无效。"));
        EXPECT_EQ(clear.message, q("Provider 名称无效，无法删除 API Key。"));
        EXPECT_EQ(remove.message, q("Provider 名称无效，无法删除 API Key。"));
        for (const platform::Error &e : {lookup, save, clear, remove})
            EXPECT_EQ(e.code, 1);
    }
    EXPECT_FALSE(store.hasLoadedProcessCache()) << "names are checked before the keychain is asked";
}

// Accepts every write but keeps the bytes it had: what a keychain that silently drops
// changes looks like to the store.
class DroppingBackingStore final : public LXCredentialBackingStore {
public:
    // Reads always return bytes. With dropWrites set, writes and removals report success but
    // change nothing, which lets the store's read-back check be tested.
    std::optional<QByteArray> bytes;
    bool dropWrites = false;
    std::optional<QByteArray> dataForAccount(const QString &, platform::Error *) override { return bytes; }
    bool setDataForAccount(const QByteArray &data, const QString &, platform::Error *) override {
        if (!dropWrites)
            bytes = data;
        return true;
    }
    bool removeAccount(const QString &, platform::Error *) override {
        if (!dropWrites)
            bytes.reset();
        return true;
    }
};

// Once writes are dropped, the store reads the item back, sees the old bytes and fails with code 5
// instead of trusting the reported success. The removal fails the same way.
TEST_F(CredentialStoreTest, WriteThatDoesNotReadBackFailsAndKeepsTheOldKey) {
    auto backing = std::make_shared<DroppingBackingStore>();
    LXCredentialStore dropping(backing, defaults);
    ASSERT_TRUE(dropping.setCredentialForProvider(q("old"), q("openai"), kChat));
    backing->dropWrites = true;

    platform::Error error;
    EXPECT_FALSE(dropping.setCredentialForProvider(q("new"), q("openai"), kChat, &error));
    EXPECT_EQ(error.code, 5);
    EXPECT_EQ(error.message, q("Provider API Key 写入后的校验失败。原设置没有被删除，请重试。"));
    EXPECT_FALSE(dropping.removeCredentialForProvider(q("openai"), kChat));
    // The process cache still answers with the old key, so a write that failed verification never
    // leaves the cache ahead of the keychain.
    EXPECT_EQ(dropping.credentialForProvider(q("openai"), kChat), q("old"));
}

TEST_F(CredentialStoreTest, KeychainFailuresLeaveCacheAndItemAsTheyWere) {
    setItem(R"({"credentials":{"chatProvider.openai.apiKey":"old"},"version":1})");
    // A denied read gives code 4. The underlying error carries the keychain's own message and its
    // status in OSStatus.
    keychain->setFailure(InMemoryKeychain::Operation::Read, platform::KeychainInteractionNotAllowed);

    platform::Error loadError;
    EXPECT_TRUE(store.credentialForProvider(q("openai"), kChat, &loadError).isNull());
    EXPECT_EQ(loadError.code, 4);
    EXPECT_EQ(loadError.message, q("无法读取 Provider API Key。请允许 Brindlecove 访问登录密钥环后重试。"));
    ASSERT_TRUE(loadError.underlying);
    EXPECT_EQ(loadError.underlying->message,
              q("读取 Provider API Key 需要密钥环授权。请允许 Brindlecove 访问登录密钥环后重试。"));
    EXPECT_EQ(loadError.underlying->userInfo.value(q("OSStatus")).toInt(),
              platform::KeychainInteractionNotAllowed);
    EXPECT_FALSE(store.hasLoadedProcessCache()) << "a failed load is tried again next time";

    keychain->setFailure(InMemoryKeychain::Operation::Read, std::nullopt);
    // A failed write is also code 4, and its underlying error quotes the keychain's message text.
    keychain->setFailure(InMemoryKeychain::Operation::Write, platform::KeychainNotAvailable);
    platform::Error writeError;
    EXPECT_FALSE(store.setCredentialForProvider(q("new"), q("openai"), kChat, &writeError));
    EXPECT_EQ(writeError.code, 4);
    EXPECT_EQ(writeError.message, q("无法保存 Provider API Key。原设置没有被删除，请允许密钥环访问后重试。"));
    ASSERT_TRUE(writeError.underlying);
    EXPECT_EQ(writeError.underlying->message,
              q("保存 Provider API Key 的密钥环操作失败：No Secret Service is available."));

    keychain->setFailure(InMemoryKeychain::Operation::Write, std::nullopt);
    // Here the write goes through but the read-back fails with a raw status. That gives code 5
    // with two nested underlying errors, the innermost showing the number 4242.
    keychain->setFailure(InMemoryKeychain::Operation::Read, 4242);
    platform::Error readBackError;
    EXPECT_FALSE(store.setCredentialForProvider(q("new"), q("openai"), kChat, &readBackError));
    EXPECT_EQ(readBackError.code, 5);
    ASSERT_TRUE(readBackError.underlying);
    EXPECT_EQ(readBackError.underlying->message, q("无法读回并校验 Provider API Key。旧设置已保留。"));
    EXPECT_EQ(readBackError.underlying->underlying->message,
              q("读取 Provider API Key 的密钥环操作失败：4242"));
    // After all three failures the cache still serves the key from the first load.
    EXPECT_EQ(store.credentialForProvider(q("openai"), kChat), q("old"));
}

// An item with an unsupported version makes every operation fail with code 3. Neither the save nor
// the clear replaces its bytes, so a damaged item stays for inspection.
TEST_F(CredentialStoreTest, DamagedItemIsNeverOverwritten) {
    const QByteArray damaged(R"({"credentials":{"apiKey":"k"},"version":2})");
    setItem(damaged);
    platform::Error lookup, save, clear;
    EXPECT_TRUE(store.credentialForProvider(q("openai"), kChat, &lookup).isNull());
    EXPECT_FALSE(store.setCredentialForProvider(q("sk"), q("openai"), kChat, &save));
    EXPECT_FALSE(store.removeCredentialForProvider(q("openai"), kChat, &clear));
    for (const platform::Error &e : {lookup, save, clear})
        EXPECT_EQ(e.code, 3);
    EXPECT_EQ(item(), damaged);
}

// Three statuses count as missing authorization and share one message. Any other status shows the
// keychain's message when one is given, or else the number itself. Every error is code 4 and keeps
// the status under OSStatus. The action word passed in (here 删除) starts the message.
TEST(ProviderKeychainBackingStore, DescribesKeychainStatuses) {
    struct Case {
        platform::KeychainResult result;
        const char *message;
    };
    const char *authorization =
        "删除 Provider API Key 需要密钥环授权。请允许 Brindlecove 访问登录密钥环后重试。";
    const Case cases[] = {
        {platform::KeychainResult::failure(platform::KeychainInteractionNotAllowed), authorization},
        {platform::KeychainResult::failure(platform::KeychainUserCanceled), authorization},
        {platform::KeychainResult::failure(platform::KeychainAuthFailed), authorization},
        {platform::KeychainResult::failure(platform::KeychainNotAvailable, q("bus gone")),
         "删除 Provider API Key 的密钥环操作失败：bus gone"},
        {platform::KeychainResult::failure(-9), "删除 Provider API Key 的密钥环操作失败：-9"},
    };
    for (const Case &c : cases) {
        const platform::Error error = LXProviderKeychainBackingStore::errorForStatus(c.result, q("删除"));
        EXPECT_EQ(error.domain, LXCredentialStoreErrorDomain);
        EXPECT_EQ(error.code, 4);
        EXPECT_EQ(error.message, q(c.message));
        EXPECT_EQ(error.userInfo.value(q("OSStatus")).toInt(), c.result.status);
    }
}

class CredentialMigrationTest : public CredentialStoreTest {
protected:
    // Seeds a mix of entries: a padded root key, a key the item already holds, a key the item has
    // tombstoned, a blank key, a non-string value and a setting that is not a credential.
    void SetUp() override {
        defaults.set(q("apiKey"), q("  root  "));
        defaults.set(q("chatProvider.deepseek.apiKey"), q("sk-d"));
        defaults.set(q("chatProvider.mimo.apiKey"), q("resurrected"));
        defaults.set(q("transcribeProvider.openai.apiKey"), q("   "));
        defaults.set(q("transcribeProvider.groq.apiKey"), 5);
        defaults.set(q("polishLevel"), 2);
    }
};

TEST_F(CredentialMigrationTest, MovesLegacyKeysIntoTheItemThenDeletesThem) {
    setItem(
        R"({"credentials":{"chatProvider.deepseek.apiKey":"keep"},"tombstones":["chatProvider.mimo.apiKey"],)"
        R"("version":1})");
    platform::Error error;
    // Migration moves only non-blank string keys, trimmed, and never over an existing entry or a
    // tombstone. The root key lands as "root", deepseek keeps the item's value and mimo stays
    // tombstoned.
    ASSERT_TRUE(store.migrateLegacyCredentialsIfNeeded(&error)) << error.description().toStdString();

    EXPECT_EQ(item(), QByteArray(R"({"credentials":{"apiKey":"root","chatProvider.deepseek.apiKey":"keep"},)"
                                 R"("tombstones":["chatProvider.mimo.apiKey"],"version":1})"));
    // Each legacy entry that was handled is deleted from the defaults, even where the item's value
    // or tombstone won.
    for (const char *moved : {"apiKey", "chatProvider.deepseek.apiKey", "chatProvider.mimo.apiKey"})
        EXPECT_FALSE(defaults.hasStoredValue(q(moved))) << moved;
    // The blank key, the non-string value and the non-credential setting stay in the defaults
    // untouched.
    for (const char *left :
         {"transcribeProvider.openai.apiKey", "transcribeProvider.groq.apiKey", "polishLevel"})
        EXPECT_TRUE(defaults.hasStoredValue(q(left))) << left;
}

TEST_F(CredentialMigrationTest, FailedMigrationKeepsLegacyKeysAndServesThemFromMemory) {
    struct Case {
        InMemoryKeychain::Operation failing;
        const char *message;
    };
    const Case cases[] = {
        {InMemoryKeychain::Operation::Read,
         "旧版 API Key 暂时无法迁移到密钥环。旧设置已安全保留，请允许密钥环访问后重试。"},
        {InMemoryKeychain::Operation::Write,
         "旧版 API Key 迁移失败。旧设置已安全保留，请检查密钥环权限后重试。"},
    };
    // Each case uses its own keychain and store, so a failure set for reads does not leak into the
    // write case.
    for (const Case &c : cases) {
        auto failingKeychain = std::make_shared<InMemoryKeychain>();
        failingKeychain->setFailure(c.failing, platform::KeychainInteractionNotAllowed);
        LXCredentialStore failing(
            std::make_shared<LXProviderKeychainBackingStore>(LXCredentialStoreService, failingKeychain),
            defaults);

        platform::Error error;
        // A failed read or write makes migration return code 6 with a message per operation, and
        // the legacy entries stay in the defaults.
        EXPECT_FALSE(failing.migrateLegacyCredentialsIfNeeded(&error));
        EXPECT_EQ(error.code, 6);
        EXPECT_EQ(error.message, q(c.message));
        EXPECT_TRUE(defaults.hasStoredValue(q("chatProvider.deepseek.apiKey")));
        // The store then serves the legacy values from memory: deepseek's own key, and groq via
        // the trimmed root key.
        EXPECT_EQ(failing.credentialForProvider(q("deepseek"), kChat), q("sk-d"));
        EXPECT_EQ(failing.credentialForProvider(q("groq"), kChat), q("root"));
        platform::Error customError;
        EXPECT_TRUE(failing.credentialForProvider(q("custom-0f3a"), kChat, &customError).isNull());
        // A custom provider still gets no root fallback. When the keychain read failed, that
        // lookup also reports the load error with code 4.
        if (c.failing == InMemoryKeychain::Operation::Read) {
            EXPECT_EQ(customError.code, 4)
                << "a custom provider gets no root fallback and sees the load error";
        }
    }
}

// Migration reads the item even with no legacy entries to move, so a read failure is returned as
// code 4 rather than being skipped.
TEST_F(CredentialStoreTest, MigrationWithoutLegacyKeysStillReadsTheItem) {
    keychain->setFailure(InMemoryKeychain::Operation::Read, platform::KeychainNotAvailable);
    platform::Error error;
    EXPECT_FALSE(store.migrateLegacyCredentialsIfNeeded(&error));
    EXPECT_EQ(error.code, 4);

    keychain->setFailure(InMemoryKeychain::Operation::Read, std::nullopt);
    EXPECT_TRUE(store.migrateLegacyCredentialsIfNeeded(&error));
    // Once the read succeeds, the cache counts as loaded and no item is written, since nothing was
    // moved.
    EXPECT_TRUE(store.hasLoadedProcessCache());
    EXPECT_FALSE(item()) << "nothing to move, nothing written";
}

// Stored texts lose every key the store has read or saved in this process: the keys of
// providers nobody asked for yet (custom ones too), the legacy ones, a changed key's old
// value and a removed key.
TEST_F(CredentialStoreTest, EveryKeyReadOrSavedIsRedactedFromThenOn) {
    // Secrets are process-wide. Clearing them first makes the "nothing read yet" check below
    // depend only on this test.
    platform::forgetSecretsForTesting();
    setItem(R"({"credentials":{"chatProvider.custom-0f3a.apiKey":"cu-9f2a7Lq3xV",)"
            R"("transcribeProvider.openai.apiKey":"oa-4Hk8mZ2pW7"},"version":1})");
    defaults.set(q("chatAPIKey"), q(" legacy-7Rk2mQ9 "));
    const QString held = q("rejected cu-9f2a7Lq3xV, oa-4Hk8mZ2pW7 and legacy-7Rk2mQ9");
    EXPECT_EQ(platform::redactSecrets(held), held) << "nothing read yet";

    // Migration loads the whole item and the legacy defaults. So the custom provider's key, never
    // looked up, is remembered along with the others, and the legacy one is remembered trimmed.
    ASSERT_TRUE(store.migrateLegacyCredentialsIfNeeded());
    EXPECT_EQ(platform::redactSecrets(held), q("rejected [REDACTED], [REDACTED] and [REDACTED]"));

    const QString replaced = q("first ds-first-5Tq9, then ds-second-8Wz1");
    ASSERT_TRUE(store.setCredentialForProvider(q("ds-first-5Tq9"), q("deepseek"), kChat));
    ASSERT_TRUE(store.setCredentialForProvider(q("ds-second-8Wz1"), q("deepseek"), kChat));
    // Both values saved for deepseek stay redacted after the key is replaced and then removed.
    ASSERT_TRUE(store.removeCredentialForProvider(q("deepseek"), kChat));
    EXPECT_EQ(platform::redactSecrets(replaced), q("first [REDACTED], then [REDACTED]"));
    platform::forgetSecretsForTesting();
}

TEST_F(CredentialStoreTest, SharedLookupNeverAnswersNull) {
    // LXProviderCredential goes through the shared store, which reads the standard keychain set
    // here. Its cache is cleared before each step so every lookup reaches this keychain.
    platform::Keychain::setStandard(keychain);
    LXCredentialStore::sharedStore().clearProcessCache();
    setItem(R"({"credentials":{"transcribeAPIKey":"t-root"},"version":1})");

    EXPECT_EQ(LXProviderCredential(QString(), kTranscribe), q("t-root"))
        << "an absent provider is \"custom\"";
    // A custom provider with no key gets an empty string that is not null, so callers need not
    // test for null.
    const QString none = LXProviderCredential(q("custom-0f3a"), kTranscribe);
    EXPECT_TRUE(none.isEmpty() && !none.isNull());

    LXCredentialStore::sharedStore().clearProcessCache();
    keychain->setFailure(InMemoryKeychain::Operation::Read, platform::KeychainNotAvailable);
    // A keychain read failure also comes back as an empty, non-null string instead of an error.
    const QString unreadable = LXProviderCredential(q("openai"), kTranscribe);
    EXPECT_TRUE(unreadable.isEmpty() && !unreadable.isNull());

    // Clearing the shared cache and the standard keychain keeps later tests from seeing this
    // in-memory keychain or the keys loaded from it.
    LXCredentialStore::sharedStore().clearProcessCache();
    platform::Keychain::setStandard(nullptr);
}

} // namespace
