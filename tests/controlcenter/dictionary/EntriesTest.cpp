/*
 * Checks how personal dictionary entries are normalised, split into correction rules, read from
 * stored text, written back and saved. An entry is either a term or a rule "wrong -> right". The
 * canonical form is what gets stored, and the display form swaps the arrow for "→". Correction
 * components exist only for rules. Saving writes the canonical text to the settings store and
 * prepares recognition hints in the same call.
 */
#include "controlcenter/dictionary/LXCCDictionaryEntries.h"

#include "platform/Defaults.h"
#include "settings/LXRecognitionHints.h"
#include "settings/LXSettingsKeys.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *text) {
    return QString::fromUtf8(text);
}

// Every accepted separator, including the full-width and arrow forms, becomes " -> " with both
// sides trimmed. A split needs text on both sides, so a separator at either end leaves a term.
TEST(DictionaryEntries, CanonicalFormAndCorrectionComponents) {
    const struct {
        const char *entry;
        const char *canonical;
        const char *wrong; // null for a term
        const char *right;
        const char *display;
    } cases[] = {
        {"", "", nullptr, nullptr, ""},
        {"  \t\n ", "", nullptr, nullptr, ""},
        {"  ACME  ", "ACME", nullptr, nullptr, "ACME"},
        {"错字=>正字", "错字 -> 正字", "错字", "正字", "错字 → 正字"},
        {"错字→正字", "错字 -> 正字", "错字", "正字", "错字 → 正字"},
        {"错字 －＞ 正字", "错字 -> 正字", "错字", "正字", "错字 → 正字"},
        {"错字＝＞正字", "错字 -> 正字", "错字", "正字", "错字 → 正字"},
        {" a   ->   b ", "a -> b", "a", "b", "a → b"},
        // Only the first occurrence of the first separator that yields two sides splits.
        {"a -> b -> c", "a -> b -> c", "a", "b -> c", "a → b -> c"},
        {"a→b=>c", "a -> b=>c", "a", "b=>c", "a → b=>c"},
        // "->" with nothing before it does not split, the next separator does; the result
        // still starts with "->", so it is listed as a term.
        {"->b=>c", "->b -> c", nullptr, nullptr, "->b -> c"},
        {"->正字", "->正字", nullptr, nullptr, "->正字"},
        {"错字->", "错字->", nullptr, nullptr, "错字->"},
        {"# 注释", "# 注释", nullptr, nullptr, "# 注释"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(LXCCCanonicalDictionaryEntry(u(c.entry)), u(c.canonical));
        const auto rule = LXCCDictionaryCorrectionComponents(u(c.entry));
        ASSERT_EQ(rule.has_value(), c.wrong != nullptr);
        if (rule) {
            EXPECT_EQ(rule->first, u(c.wrong));
            EXPECT_EQ(rule->second, u(c.right));
        }
        EXPECT_EQ(LXCCDictionaryDisplayEntry(u(c.entry)), u(c.display));
    }
    // A null input still gives an empty string that is not null; the second check is what tells
    // the two apart.
    EXPECT_EQ(LXCCCanonicalDictionaryEntry(QString()), QStringLiteral(""));
    EXPECT_FALSE(LXCCCanonicalDictionaryEntry(QString()).isNull());
}

// CR LF, a lone CR, LF and the Unicode line and paragraph separators each end an entry. Blank
// lines are dropped, but repeats and case or full-width variants are kept, and each line is
// canonicalised as it is read.
TEST(DictionaryEntries, ReadingSplitsAtEveryLineBreakAndKeepsRepeats) {
    const struct {
        const char *text;
        QStringList entries;
    } cases[] = {
        {"", {}},
        {"ACME\r\n\r\nACME\rB\u2028C\u2029D\n", {"ACME", "ACME", "B", "C", "D"}},
        {"  # 注释 \n错字=>正字", {"# 注释", "错字 -> 正字"}},
        {"Acme\nACME\nＡＣＭＥ", {"Acme", "ACME", "ＡＣＭＥ"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LXCCDictionaryEntriesFromText(u(c.text)), c.entries);
    }
}

// Duplicates are found after canonicalisation, and the first copy is kept. " ACME " repeats "ACME"
// and "a=>b" repeats "a -> b", while "Acme" differs in case and stays. Lines are joined with "\n"
// with no trailing newline.
TEST(DictionaryEntries, SavedTextIsCanonicalWithoutBlanksOrRepeats) {
    const struct {
        QStringList entries;
        const char *text;
    } cases[] = {
        {{}, ""},
        {{" ", ""}, ""},
        {{"ACME", " ACME ", "a=>b", "a -> b", "Acme"}, "ACME\na -> b\nAcme"},
        // Rules are whole strings: two rules with the same wrong form both stay.
        {{"a -> b", "a -> c"}, "a -> b\na -> c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LXCCDictionaryTextForEntries(c.entries), u(c.text));
    }
}

TEST(DictionaryEntries, SavingStoresTheTextAndPreparesRecognitionAtOnce) {
    // The repeated term is stored once and the rule in its canonical form.
    LXCCSaveDictionaryEntries({"ACME", "千问=>Qwen", "ACME"});
    EXPECT_EQ(platform::Defaults::standard().string(LXPersonalDictionaryKey), u("ACME\n千问 -> Qwen"));
    EXPECT_EQ(LXCCDictionaryEntries(), (QStringList{"ACME", u("千问 -> Qwen")}));
    // The hints are built right after saving with no other call between, so the save itself has
    // prepared them.
    const LXRecognitionHints hints = LXBuildPreparedRecognitionHints(QString(), 50, 1000);
    EXPECT_TRUE(hints.hotwords().contains(QStringLiteral("ACME")));
    EXPECT_EQ(hints.correctionWords().value(u("千问")), QStringLiteral("Qwen"));

    // An empty save stores empty text and leaves no hotwords.
    LXCCSaveDictionaryEntries({});
    EXPECT_EQ(platform::Defaults::standard().string(LXPersonalDictionaryKey), QStringLiteral(""));
    EXPECT_TRUE(LXBuildPreparedRecognitionHints(QString(), 50, 1000).hotwords().isEmpty());
}

} // namespace
