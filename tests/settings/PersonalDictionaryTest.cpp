/*
 * Exercises the personal dictionary and the recognition hints built from it.
 * LXRecognitionBuildSnapshot parses dictionary text into correction entries, a lookup of
 * corrections keyed by identity, priority and ordinary term lists, and an optional match
 * expression. Corrections are then applied from a held snapshot, from the prepared snapshot or
 * straight from text. Hint building spends a term count and character budget on the scene term
 * first, then corrections, then priority and ordinary terms. The local B prompt packs a scene and
 * vocabulary into a token limit. Tests that prepare a dictionary prepare an empty one at the end,
 * so later tests see none.
 */
#include "settings/LXPersonalDictionary.h"
#include "settings/LXRecognitionHints.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// Term texts in list order, for comparing entry lists.
QStringList terms(const QList<LXRecognitionDictionaryEntry> &entries) {
    QStringList list;
    for (const LXRecognitionDictionaryEntry &entry : entries)
        list.append(entry.term);
    return list;
}

using Pairs = QMap<QString, QString>;

} // namespace

// Lines end at \n, \r\n, U+2028 and U+0085. Lines that start with # or //, even after spaces, are
// comments. A # later in the line, as in C#, is text.
TEST(PersonalDictionary, ParsesTermsCorrectionsAndComments) {
    const QString dictionary = QStringLiteral("# comment\n"
                                              "  // another comment\n"
                                              "\n"
                                              "C#\n"
                                              "通义千问\r\n"
                                              "GPT → ChatGPT\u2028"
                                              "gpt -> Chat GPT\u0085"
                                              "a -> b -> c\n"
                                              "-> something\n"
                                              "something =>\n"
                                              "Kubernetes\n"
                                              "kubernetes\n"
                                              "chatgpt\n"
                                              "x_y\n"
                                              "口误 => 吴雨 // 不是注释\n"
                                              "提示词");
    const LXRecognitionDictionarySnapshotRef snapshot = LXRecognitionBuildSnapshot(dictionary);

    // GPT, a and 口误 give entries. The lowercase gpt line repeats an identity and loses to the
    // first. A line with nothing before or nothing after the separator is dropped.
    ASSERT_EQ(snapshot->correctionEntries.size(), 3);
    EXPECT_EQ(snapshot->correctionEntries[0].wrong, QStringLiteral("GPT"));
    EXPECT_EQ(snapshot->correctionEntries[0].correct, QStringLiteral("ChatGPT"));
    // Only the first separator splits, so the rest stays in the correct form.
    EXPECT_EQ(snapshot->correctionEntries[1].correct, QStringLiteral("b -> c"));
    // A // after the separator is part of the correct form, not a comment.
    EXPECT_EQ(snapshot->correctionEntries[2].correct, QStringLiteral("吴雨 // 不是注释"));
    EXPECT_TRUE(snapshot->correctionEntries[2].priorityTerm);
    // Keys are identities: GPT is stored as gpt.
    EXPECT_EQ(snapshot->correctionByIdentity,
              (Pairs{{"gpt", "ChatGPT"}, {"a", "b -> c"}, {"口误", "吴雨 // 不是注释"}}));

    // "kubernetes" repeats an earlier term and "chatgpt" a correction's right form.
    EXPECT_EQ(terms(snapshot->priorityEntries), (QStringList{"C#", "Kubernetes", "x_y"}));
    // Terms without an ASCII letter or digit are ordinary, not priority.
    EXPECT_EQ(terms(snapshot->ordinaryEntries), (QStringList{"通义千问", "提示词"}));
    EXPECT_TRUE(snapshot->correctionExpression.has_value());
}

TEST(PersonalDictionary, PriorityNeedsAnASCIILetterOrDigit) {
    struct Row {
        const char *text;
        bool priority;
    };
    // The digit in 中文3 makes it priority. Underscores, CJK and full-width Latin letters do not
    // count.
    const Row rows[] = {{"abc", true}, {"中文3", true}, {"__", false}, {"中文", false}, {"Ｆｕｌｌ", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(LXRecognitionContainsPriorityCharacter(QString::fromUtf8(row.text)), row.priority);
    }
}

TEST(PersonalDictionary, LengthLimitsOfLinesTermsAndCorrections) {
    const QString longWrong = QString(QLatin1Char('w')).repeated(81);
    const QString longTerm = QString(QStringLiteral("长")).repeated(81);
    const QString okTerm = QString(QStringLiteral("好")).repeated(80);
    // The separator lies beyond the 160th unit, so the line is one (too long) term.
    const QString cutLine = QString(QLatin1Char('x')).repeated(160) + QStringLiteral(" -> y");
    const LXRecognitionDictionarySnapshotRef snapshot =
        LXRecognitionBuildSnapshot(longWrong + QStringLiteral(" -> W\n") + longTerm + QStringLiteral("\n") +
                                   okTerm + QStringLiteral("\n") + cutLine);

    // The 81-unit wrong form is left out of the entries, which feed hints, yet it stays in the
    // lookup used to apply corrections.
    EXPECT_TRUE(snapshot->correctionEntries.isEmpty());
    EXPECT_EQ(snapshot->correctionByIdentity.value(longWrong), QStringLiteral("W"));
    // 80 units is kept and 81 dropped. The cut line's x run is too long as well, so no priority
    // term remains.
    EXPECT_EQ(terms(snapshot->ordinaryEntries), QStringList{okTerm});
    EXPECT_TRUE(snapshot->priorityEntries.isEmpty());
    // A long correction is still applied even though it never becomes a hint.
    EXPECT_EQ(LXApplyExplicitRecognitionCorrectionsWithSnapshot(longWrong + QStringLiteral("!"), snapshot),
              QStringLiteral("W!"));
}

TEST(PersonalDictionary, ComposedPrefixNeverSplitsAGrapheme) {
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
    struct Row {
        QString text;
        qsizetype limit;
        QString expected;
    };
    // The result never ends inside a grapheme: at limit 3 the emoji, and the e with its two
    // combining marks, come back whole.
    const Row rows[] = {
        {QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {QStringLiteral("abcdef"), 3, QStringLiteral("abc")},
        {QStringLiteral("ab") + emoji + QStringLiteral("c"), 3, QStringLiteral("ab") + emoji},
        {QStringLiteral("abe\u0301\u0302f"), 3, QStringLiteral("abe\u0301\u0302")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(LXRecognitionComposedPrefix(row.text, row.limit), row.expected);
}

TEST(PersonalDictionary, SeparatorIsTheEarliestOfTheThree) {
    struct Row {
        const char *line;
        int location;
        int length;
    };
    // "=>" and "->" are two units and "→" one. With both "=>" and "->" present, the first one
    // found wins; no separator gives no range.
    const Row rows[] = {{"a=>b->c", 1, 2}, {"a→b=>c", 1, 1}, {"ab->c", 2, 2}, {"none", -1, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        const std::optional<LXTextRange> range =
            LXRecognitionCorrectionSeparatorRange(QString::fromUtf8(row.line));
        if (row.location < 0) {
            EXPECT_FALSE(range.has_value());
            continue;
        }
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->location, row.location);
        EXPECT_EQ(range->length, row.length);
    }
}

TEST(PersonalDictionary, CorrectionsRespectASCIIWordEdges) {
    const QString dictionary = QStringLiteral("ai → AI\n"
                                              "配森 -> Python\n"
                                              "open ai -> OpenAI\n"
                                              "c++ -> C++\n"
                                              "泰普 -> Type\n"
                                              "泰普斯克瑞普特 -> TypeScript");
    struct Row {
        const char *text;
        const char *expected;
    };
    // ASCII wrong forms match case-insensitively and only where no ASCII letter, digit or
    // underscore touches them, so said_ai and ai2 stay. CJK forms match anywhere in the text, and
    // a longer form wins over a shorter one it contains.
    const Row rows[] = {
        {"he said ai is here", "he said AI is here"},
        {"Ai and AI and aI", "AI and AI and AI"},
        {"said_ai ai2 ai", "said_ai ai2 AI"},
        {"我用配森写的配森脚本", "我用Python写的Python脚本"},
        {"try Open AI now", "try OpenAI now"},
        {"c++ code", "C++ code"},
        {"泰普斯克瑞普特和泰普", "TypeScript和Type"},
        {"nothing here", "nothing here"},
        {"", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(LXApplyExplicitRecognitionCorrections(QString::fromUtf8(row.text), dictionary),
                  QString::fromUtf8(row.expected));
    }
}

// A wrong form matches only itself, character for character, even a NUL followed by
// digits, which a plain escape writes as an octal escape that takes the digits along.
TEST(PersonalDictionary, WrongFormsMatchCharacterForCharacter) {
    const QChar nul(0);
    const QString withNul = QStringLiteral("k") + nul + QStringLiteral("12");
    const QString dictionary =
        withNul + QStringLiteral(" -> fixed\na.b -> dot\n") + nul + QStringLiteral(" -> zero");
    struct Row {
        QString text;
        QString expected;
    };
    const Row rows[] = {
        {withNul, QStringLiteral("fixed")},
        {QStringLiteral("k") + nul + QStringLiteral("1"), QStringLiteral("k") + QStringLiteral("zero1")},
        {QStringLiteral("a.b axb"), QStringLiteral("dot axb")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(LXApplyExplicitRecognitionCorrections(row.text, dictionary), row.expected);
    }
}

TEST(PersonalDictionary, EmptyDictionaryChangesNothing) {
    const LXRecognitionDictionarySnapshotRef snapshot = LXRecognitionBuildSnapshot(QString());
    // No corrections means no expression and an empty lookup. Text passes through, and a null
    // string comes back as empty.
    EXPECT_FALSE(snapshot->correctionExpression.has_value());
    EXPECT_TRUE(snapshot->correctionByIdentity.isEmpty());
    EXPECT_EQ(LXApplyExplicitRecognitionCorrectionsWithSnapshot(QStringLiteral("ai"), snapshot),
              QStringLiteral("ai"));
    EXPECT_EQ(LXApplyExplicitRecognitionCorrectionsWithSnapshot(QString(), snapshot), QStringLiteral(""));

    // Scene and dictionary are on, with 32 terms and 240 characters. With nothing in the
    // dictionary, only the scene term taken from the label remains.
    const LXRecognitionHints hints = LXBuildRecognitionHintsFromSnapshot(
        snapshot, QStringLiteral("Figma（Safari 网页）"), true, true, 32, 240);
    EXPECT_EQ(hints.hotwords(), QStringList{"Figma"});
    EXPECT_EQ(hints.promptTerms(), QStringList{"Figma"});
    EXPECT_TRUE(hints.correctionWords().isEmpty());
}

TEST(PersonalDictionary, PreparedSnapshotIsReplacedOnEverySave) {
    LXPrepareRecognitionDictionary(QStringLiteral("ai -> AI"));
    EXPECT_EQ(LXApplyPreparedExplicitRecognitionCorrections(QStringLiteral("ai")), QStringLiteral("AI"));
    const LXRecognitionDictionarySnapshotRef first = LXRecognitionCurrentPreparedSnapshot();
    // Looking up the same text compares equal to the prepared snapshot.
    EXPECT_EQ(LXRecognitionSnapshot(QStringLiteral("ai -> AI")), first);

    LXPrepareRecognitionDictionary(QString());
    EXPECT_EQ(LXApplyPreparedExplicitRecognitionCorrections(QStringLiteral("ai")), QStringLiteral("ai"));
    // Preparing again installs a new snapshot. A snapshot held from before still applies its own
    // corrections.
    EXPECT_NE(LXRecognitionCurrentPreparedSnapshot(), first);
    // A held snapshot stays what it was.
    EXPECT_EQ(LXApplyExplicitRecognitionCorrectionsWithSnapshot(QStringLiteral("ai"), first),
              QStringLiteral("AI"));

    // Two lookups of the same text compare equal.
    const LXRecognitionDictionarySnapshotRef cached = LXRecognitionSnapshot(QStringLiteral("x -> y"));
    EXPECT_EQ(LXRecognitionSnapshot(QStringLiteral("x -> y")), cached);
}

TEST(RecognitionHints, SceneTermComesFromTheLabel) {
    struct Row {
        const char *label;
        const char *term;
    };
    // A trailing full-width or ASCII parenthesis ending in 网页 is stripped. A label that is only a
    // browser with 网页 yields nothing, as do 通用 and a blank label. Other parentheses are kept.
    const Row rows[] = {
        {"通用", ""},
        {"  ", ""},
        {"Figma（Safari 网页）", "Figma"},
        {"ChatGPT（Google Chrome 网页）", "ChatGPT"},
        {"Google Chrome 网页", ""},
        {"Safari 网页", ""},
        {"Notes (beta)", "Notes (beta)"},
        {"Tool(Firefox 网页)", "Tool"},
        {"微信", "微信"},
        {"Kimi（Searchlight 网页）", "Kimi"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(LXRecognitionSceneTerm(QString::fromUtf8(row.label)), QString::fromUtf8(row.term));
    }
}

TEST(RecognitionHints, BudgetCountsTermsAndCharacters) {
    struct Row {
        quint32 cost, maxTerms, maxCharacters, termsUsed, charactersUsed;
        bool fits;
    };
    // Zero cost never fits, and a full term count fails. 235 + 5 = 240 fits exactly, while 236 + 5
    // = 241 does not. A failure leaves both counters as they were.
    const Row rows[] = {
        {0, 32, 240, 0, 0, false},  {5, 32, 240, 0, 0, true},    {5, 32, 240, 32, 0, false},
        {5, 32, 240, 1, 235, true}, {5, 32, 240, 1, 236, false},
    };
    for (const Row &row : rows) {
        quint32 terms = row.termsUsed;
        quint32 characters = row.charactersUsed;
        EXPECT_EQ(LXRecognitionConsumeBudget(row.cost, row.maxTerms, row.maxCharacters, terms, characters),
                  row.fits);
        EXPECT_EQ(terms, row.termsUsed + (row.fits ? 1 : 0));
        EXPECT_EQ(characters, row.charactersUsed + (row.fits ? row.cost : 0));
    }
}

TEST(RecognitionHints, TakeSceneCorrectionsThenPriorityThenOrdinaryTerms) {
    const QString dictionary = QStringLiteral("中文词\n"
                                              "Figma\n"
                                              "abcde -> ABCDE\n"
                                              "Vue\n"
                                              "figma -> Figma\n");
    const LXRecognitionHints hints =
        LXBuildRecognitionHints(dictionary, QStringLiteral("Figma（Safari 网页）"), 32, 240);
    EXPECT_EQ(hints.sceneTerm(), QStringLiteral("Figma"));
    // Scene Figma comes first, then priority Vue, then ordinary 中文词. The dictionary's Figma term
    // is not listed again, and corrections do not appear among the hotwords.
    EXPECT_EQ(hints.hotwords(), (QStringList{"Figma", "Vue", "中文词"}));
    // Correction words are keyed by identity.
    EXPECT_EQ(hints.correctionWords(), (Pairs{{"abcde", "ABCDE"}, {"figma", "Figma"}}));
    // Prompt terms add the correct forms after the scene. The Figma correction is not repeated,
    // while ABCDE is.
    EXPECT_EQ(hints.promptTerms(), (QStringList{"Figma", "ABCDE", "Vue", "中文词"}));
}

TEST(RecognitionHints, ACorrectionThatDoesNotFitEndsTheCorrections) {
    // Scene 5 units; first correction 5+5+1 = 11; second 20+20+1 does not fit in 30; the
    // third, short one is not tried; terms still are.
    const QString dictionary = QStringLiteral("abcde -> ABCDE\n") + QString(QLatin1Char('w')).repeated(20) +
                               QStringLiteral(" -> ") + QString(QLatin1Char('R')).repeated(20) +
                               QStringLiteral("\nx -> X\nVue\n");
    const LXRecognitionHints hints = LXBuildRecognitionHints(dictionary, QStringLiteral("Figma"), 32, 30);
    // After the first correction 16 of 30 units are used. "x -> X" would cost 3 and fit in the 14
    // left, but the failed second correction ends the corrections.
    EXPECT_EQ(hints.correctionWords(), (Pairs{{"abcde", "ABCDE"}}));
    EXPECT_EQ(hints.hotwords(), (QStringList{"Figma", "Vue"}));
}

TEST(RecognitionHints, ALongPriorityTermEndsOnlyItsOwnList) {
    const QString dictionary =
        QStringLiteral("ab\n") + QString(QLatin1Char('L')).repeated(50) + QStringLiteral("\nxy\n中文\n汉字");
    // Budget 10, and 通用 gives no scene term. ab uses 2, the 50-unit term fails and ends the
    // priority list, so xy is skipped. The ordinary 中文 and 汉字 still fit, using 2 each.
    const LXRecognitionHints hints = LXBuildRecognitionHints(dictionary, QStringLiteral("通用"), 32, 10);
    EXPECT_EQ(hints.hotwords(), (QStringList{"ab", "中文", "汉字"}));
    EXPECT_TRUE(hints.sceneTerm().isEmpty());
}

TEST(RecognitionHints, SwitchesAndZeroBudgets) {
    LXPrepareRecognitionDictionary(QStringLiteral("Vue\nai -> AI"));
    const QString label = QStringLiteral("Figma（Safari 网页）");
    // A zero term limit still reports the scene term but gives no hotwords.
    const LXRecognitionHints zero = LXBuildPreparedRecognitionHintsWithOptions(label, true, true, 0, 240);
    EXPECT_EQ(zero.sceneTerm(), QStringLiteral("Figma"));
    EXPECT_TRUE(zero.hotwords().isEmpty());
    // Zero characters gives no prompt terms.
    EXPECT_TRUE(LXBuildPreparedRecognitionHintsWithOptions(label, true, true, 32, 0).promptTerms().isEmpty());

    // Scene off: no scene term. The hotwords hold only the dictionary's term, not its correction.
    const LXRecognitionHints noScene =
        LXBuildPreparedRecognitionHintsWithOptions(label, false, true, 32, 240);
    EXPECT_TRUE(noScene.sceneTerm().isEmpty());
    EXPECT_EQ(noScene.hotwords(), QStringList{"Vue"});

    // Dictionary off: only the scene term, and no corrections.
    const LXRecognitionHints noDictionary =
        LXBuildPreparedRecognitionHintsWithOptions(label, true, false, 32, 240);
    EXPECT_EQ(noDictionary.hotwords(), QStringList{"Figma"});
    EXPECT_TRUE(noDictionary.correctionWords().isEmpty());

    // A scene term longer than 80 units is reported but never used as a hint.
    const QString longScene = QString(QLatin1Char('s')).repeated(81);
    const LXRecognitionHints longHints = LXBuildPreparedRecognitionHints(longScene, 32, 240);
    EXPECT_EQ(longHints.sceneTerm(), longScene);
    EXPECT_EQ(longHints.hotwords(), QStringList{"Vue"});
    LXPrepareRecognitionDictionary(QString());
}

TEST(LocalBPrompt, TokenEstimates) {
    struct Row {
        QString text;
        quint32 tokens;
    };
    // Each CJK character counts one and whitespace counts nothing. ASCII text is counted in
    // groups: abc is one token, abcd two, GPT-4o three.
    const Row rows[] = {
        {QStringLiteral("abc"), 1},
        {QStringLiteral("abcd"), 2},
        {QStringLiteral("中文"), 2},
        {QStringLiteral("GPT-4o"), 3},
        {QStringLiteral(" a b "), 2},
        {QStringLiteral("\n\t"), 0},
        {QStringLiteral("a_b_c_d"), 3},
        {QString(), 0},
        {QStringLiteral(
             "普通话或中英混合口述。忠实转写，保留英文、产品名、技术术语和数字，使用自然中文标点。"),
         42},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(LXLocalBPromptEstimatedTokenCount(row.text), row.tokens);
    }
}

TEST(LocalBPrompt, SceneAndVocabularyWithinTheTokenLimit) {
    const QString opening = QStringLiteral(
        "普通话或中英混合口述。忠实转写，保留英文、产品名、技术术语和数字，使用自然中文标点。");
    // The general label and an empty dictionary leave only the fixed opening.
    EXPECT_EQ(LXLocalBRecognitionPrompt(QString(), QStringLiteral("通用")), opening);

    // The scene term is not repeated; a term too long for the limit is skipped and a later
    // short one still fits.
    const QString tooLong = QString(QStringLiteral("长")).repeated(76);
    // The 76-character term is too long for the limit.
    const QString dictionary = QStringLiteral("figma\nVue\n") + tooLong + QStringLiteral("\n短词");
    // figma is dropped as the scene term repeated case-insensitively, the long term is skipped,
    // and 短词 still fits.
    EXPECT_EQ(LXLocalBRecognitionPrompt(dictionary, QStringLiteral("Figma（Safari 网页）")),
              opening + QStringLiteral("当前场景：Figma。可能词汇：Vue、短词。"));

    LXPrepareRecognitionDictionary(dictionary);
    // Scene off: figma is listed as vocabulary again.
    EXPECT_EQ(
        LXLocalBPreparedRecognitionPromptWithOptions(QStringLiteral("Figma（Safari 网页）"), false, true),
        opening + QStringLiteral("可能词汇：figma、Vue、短词。"));
    // The prepared variant uses the dictionary prepared above. A plain label such as 微信 becomes
    // the scene, and figma is then vocabulary.
    EXPECT_EQ(LXLocalBPreparedRecognitionPrompt(QStringLiteral("微信")),
              opening + QStringLiteral("当前场景：微信。可能词汇：figma、Vue、短词。"));
    LXPrepareRecognitionDictionary(QString());
}
