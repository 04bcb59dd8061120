/*
 * Turns a scene label and a personal-dictionary snapshot into LXRecognitionHints, then renders
 * those hints as the initial prompt of local engine B. One pair of counters caps the terms and
 * characters for a whole build. The scene term is tried first, then corrections, then priority
 * entries, then ordinary entries, and duplicates that differ only in case are skipped. The prompt
 * applies its own token estimate on top of this, so a term can be in the hints yet be left out of
 * the prompt.
 */
#include "settings/LXRecognitionHints.h"

#include <QSet>

namespace {

// Applies only to the scene term: a longer one is still kept as sceneTerm but never enters
// hotwords or the prompt terms.
constexpr qsizetype kHintLimit = 80;
constexpr quint32 kLocalBMaxTerms = 24;
constexpr quint32 kLocalBMaxCharacters = 240;
constexpr quint32 kLocalBMaxTokens = 128;

// Expects a lower-cased label, so that a label naming only a browser or a web page is dropped.
bool isBrowserWord(const QString &lower) {
    static const QSet<QString> words = {
        QStringLiteral("网页"),           QStringLiteral("浏览器"),
        QStringLiteral("chrome"),         QStringLiteral("google chrome"),
        QStringLiteral("safari"),         QStringLiteral("edge"),
        QStringLiteral("microsoft edge"), QStringLiteral("firefox"),
        QStringLiteral("brave"),          QStringLiteral("arc"),
        QStringLiteral("orion"),
    };
    return words.contains(lower);
}

QString vocabularySentence(const QStringList &terms) {
    return QStringLiteral("可能词汇：") + terms.join(QStringLiteral("、")) + QStringLiteral("。");
}

} // namespace

LXRecognitionHints::LXRecognitionHints(const QString &sceneTerm, const QStringList &hotwords,
                                       const QMap<QString, QString> &correctionWords,
                                       const QStringList &promptTerms)
    : sceneTerm_(sceneTerm.isNull() ? QStringLiteral("") : sceneTerm), hotwords_(hotwords),
      correctionWords_(correctionWords), promptTerms_(promptTerms) {}

QString LXRecognitionSceneTerm(const QString &sceneLabel) {
    QString label = LXRecognitionTrimmedString(sceneLabel);
    if (label.isEmpty() || label == QStringLiteral("通用"))
        return QStringLiteral("");
    // The full-width parenthesis is tried before the ASCII one, and only the first opener whose
    // tail mentions a web page cuts the label. Example: "Notion (Chrome 网页)" becomes "Notion".
    for (const QString &opener : {QStringLiteral("（"), QStringLiteral("(")}) {
        const qsizetype at = label.lastIndexOf(opener);
        if (at >= 0 && QStringView(label).mid(at).contains(QStringLiteral("网页"))) {
            label = LXRecognitionTrimmedString(label.left(at));
            break;
        }
    }
    // chopped(2) removes exactly the two characters of 网页. Example: "Safari 网页" becomes "Safari",
    // which then matches a browser word and yields the empty text.
    if (label.endsWith(QStringLiteral("网页")))
        label = LXRecognitionTrimmedString(label.chopped(2));
    return isBrowserWord(label.toLower()) ? QStringLiteral("") : label;
}

bool LXRecognitionConsumeBudget(quint32 cost, quint32 maxTerms, quint32 maxCharacters, quint32 &termsUsed,
                                quint32 &charactersUsed) {
    // A cost of 0 is refused, so an empty term never uses a slot.
    if (cost == 0 || termsUsed >= maxTerms)
        return false;
    // The sum is taken in 64 bits so that it cannot wrap. Example: 230 used plus a cost of 11
    // gives 241, which exceeds a limit of 240, so the cost is refused and both counters stay
    // unchanged.
    if (quint64(charactersUsed) + cost > maxCharacters)
        return false;
    termsUsed += 1;
    charactersUsed += cost;
    return true;
}

LXRecognitionHints LXBuildRecognitionHintsFromSnapshot(const LXRecognitionDictionarySnapshotRef &snapshot,
                                                       const QString &sceneLabel, bool includeScene,
                                                       bool includeDictionary, quint32 maxTerms,
                                                       quint32 maxCharacters) {
    const QString sceneTerm = includeScene ? LXRecognitionSceneTerm(sceneLabel) : QStringLiteral("");
    // A zero budget still returns the scene term, just with empty lists.
    if (maxTerms == 0 || maxCharacters == 0)
        return LXRecognitionHints(sceneTerm, {}, {}, {});

    quint32 termsUsed = 0;
    quint32 charactersUsed = 0;
    QStringList hotwords;
    QStringList promptTerms;
    QMap<QString, QString> correctionWords;
    QSet<QString> taken;
    const auto consume = [&](qsizetype cost) {
        return LXRecognitionConsumeBudget(quint32(cost), maxTerms, maxCharacters, termsUsed, charactersUsed);
    };

    if (!sceneTerm.isEmpty() && sceneTerm.size() <= kHintLimit && consume(sceneTerm.size())) {
        hotwords.append(sceneTerm);
        promptTerms.append(sceneTerm);
        // Identities are lower-cased, so later dictionary terms that differ only in case count as
        // duplicates.
        taken.insert(sceneTerm.toLower());
    }
    if (!includeDictionary || !snapshot)
        return LXRecognitionHints(sceneTerm, hotwords, correctionWords, promptTerms);

    for (const LXRecognitionDictionaryEntry &entry : snapshot->correctionEntries) {
        // A correction costs both forms plus one. The first correction that does not fit ends all
        // the corrections, and a correction is charged even when its right form is already taken.
        if (!consume(entry.wrong.size() + entry.correct.size() + 1))
            break;
        // QMap::insert replaces, so a repeated wrong form keeps its last right form, though every
        // repeat still used up budget.
        correctionWords.insert(entry.wrong, entry.correct);
        const QString identity = entry.correct.toLower();
        if (!taken.contains(identity)) {
            promptTerms.append(entry.correct);
            taken.insert(identity);
        }
    }
    // A term that does not fit ends only its own list, so the ordinary entries are still tried
    // against whatever budget remains.
    for (const QList<LXRecognitionDictionaryEntry> *list :
         {&snapshot->priorityEntries, &snapshot->ordinaryEntries}) {
        for (const LXRecognitionDictionaryEntry &entry : *list) {
            const QString identity = entry.term.toLower();
            // Duplicates are skipped before consume is called, so they cost nothing.
            if (taken.contains(identity))
                continue;
            if (!consume(entry.term.size()))
                break;
            hotwords.append(entry.term);
            promptTerms.append(entry.term);
            taken.insert(identity);
        }
    }
    return LXRecognitionHints(sceneTerm, hotwords, correctionWords, promptTerms);
}

LXRecognitionHints LXBuildPreparedRecognitionHintsWithOptions(const QString &sceneLabel, bool includeScene,
                                                              bool includeDictionary, quint32 maxTerms,
                                                              quint32 maxCharacters) {
    return LXBuildRecognitionHintsFromSnapshot(LXRecognitionCurrentPreparedSnapshot(), sceneLabel,
                                               includeScene, includeDictionary, maxTerms, maxCharacters);
}

LXRecognitionHints LXBuildPreparedRecognitionHints(const QString &sceneLabel, quint32 maxTerms,
                                                   quint32 maxCharacters) {
    return LXBuildPreparedRecognitionHintsWithOptions(sceneLabel, true, true, maxTerms, maxCharacters);
}

LXRecognitionHints LXBuildRecognitionHints(const QString &dictionary, const QString &sceneLabel,
                                           quint32 maxTerms, quint32 maxCharacters) {
    return LXBuildRecognitionHintsFromSnapshot(LXRecognitionSnapshot(dictionary), sceneLabel, true, true,
                                               maxTerms, maxCharacters);
}

quint32 LXLocalBPromptEstimatedTokenCount(const QString &text) {
    quint32 tokens = 0;
    quint32 run = 0;
    for (QChar c : text) {
        if (LXRecognitionIsASCIIWordCharacter(c.unicode())) {
            ++run;
            continue;
        }
        // (run + 2) / 3 rounds run / 3 up, and a run of 0 adds nothing. Example: "abc de。" gives 1
        // for "abc", 0 for the space, 1 for "de" and 1 for "。", a total of 3.
        tokens += (run + 2) / 3;
        run = 0;
        if (!c.isSpace())
            ++tokens;
    }
    return tokens + (run + 2) / 3;
}

QString LXLocalBRecognitionPromptFromHints(const LXRecognitionHints &hints) {
    QString prompt = QStringLiteral(
        "普通话或中英混合口述。忠实转写，保留英文、产品名、技术术语和数字，使用自然中文标点。");
    const QString &scene = hints.sceneTerm();
    if (!scene.isEmpty()) {
        const QString withScene = prompt + QStringLiteral("当前场景：") + scene + QStringLiteral("。");
        // The scene is dropped whole if it would push the estimate past the limit; it is never
        // shortened.
        if (LXLocalBPromptEstimatedTokenCount(withScene) <= kLocalBMaxTokens)
            prompt = withScene;
    }
    QStringList accepted;
    for (const QString &term : hints.promptTerms()) {
        // The scene already has its own sentence, so a term equal to it, ignoring case, is not
        // repeated.
        if (term.compare(scene, Qt::CaseInsensitive) == 0)
            continue;
        QStringList trial = accepted;
        trial.append(term);
        // Each candidate is measured with the whole vocabulary sentence so far. A term that does
        // not fit is skipped, but a later, shorter term may still be added.
        if (LXLocalBPromptEstimatedTokenCount(prompt + vocabularySentence(trial)) <= kLocalBMaxTokens)
            accepted = trial;
    }
    if (!accepted.isEmpty())
        prompt += vocabularySentence(accepted);
    return prompt;
}

QString LXLocalBPreparedRecognitionPromptWithOptions(const QString &sceneLabel, bool includeScene,
                                                     bool includeDictionary) {
    // The hints are built under engine B's budget of 24 terms and 240 characters before the token
    // limit is applied.
    return LXLocalBRecognitionPromptFromHints(LXBuildPreparedRecognitionHintsWithOptions(
        sceneLabel, includeScene, includeDictionary, kLocalBMaxTerms, kLocalBMaxCharacters));
}

QString LXLocalBPreparedRecognitionPrompt(const QString &sceneLabel) {
    return LXLocalBPreparedRecognitionPromptWithOptions(sceneLabel, true, true);
}

QString LXLocalBRecognitionPrompt(const QString &dictionary, const QString &sceneLabel) {
    // Works like the prepared variant, except that the snapshot is built from the given dictionary
    // text.
    return LXLocalBRecognitionPromptFromHints(
        LXBuildRecognitionHints(dictionary, sceneLabel, kLocalBMaxTerms, kLocalBMaxCharacters));
}
