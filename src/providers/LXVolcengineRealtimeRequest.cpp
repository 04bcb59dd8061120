/*
 * Builds what opens a Volcengine streaming session: the handshake headers and the first
 * full-request JSON. The model name picks the resource ID, the token's form picks which key
 * headers are sent, and hintContext packs corrections and hot words into one shared budget before
 * the result is embedded as a compact JSON string under request.corpus.context. Corrections are
 * taken first, in case-insensitive collated order, and hot words follow in the caller's order, so
 * corrections win when the budget runs short.
 */
#include "providers/LXVolcengineRealtimeRequest.h"

#include "platform/Text.h"
#include "providers/LXProviderEndpoints.h"
#include "providers/LXRecognizerPredicates.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace {

// Longest hot word or correction form the service is given; longer ones are skipped whole.
constexpr qsizetype kMaxHintLength = 80;

// One budget of entries and UTF-16 units shared by corrections and hot words.
struct HintBudget {
    quint32 entries = 0;
    quint32 characters = 0;

    // A refusal does not stop the caller's loop, so a later, cheaper entry can still fit; a
    // correction costs both forms plus one, so "teh" to "the" costs 7.
    bool take(qsizetype cost) {
        if (entries >= LXStreamingHintMaxTerms || characters + cost > LXStreamingHintMaxCharacters)
            return false;
        entries += 1;
        characters += quint32(cost);
        return true;
    }
};

// Length is counted in UTF-16 units on the already trimmed text; an over-long hint is dropped,
// never cut.
bool usableHint(const QString &text) {
    return !text.isEmpty() && text.size() <= kMaxHintLength;
}

QJsonObject hintContext(const QStringList &hotwords, const QMap<QString, QString> &correctionWords) {
    HintBudget budget;

    QStringList wrongForms = correctionWords.keys();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so keys the collator finds equal keep QMap's code-point order, and the first of them
    // wins the case-insensitive duplicate test below.
    std::stable_sort(wrongForms.begin(), wrongForms.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    QJsonObject corrections;
    QSet<QString> wrongFormsTaken;
    for (const QString &wrongForm : wrongForms) {
        const QString wrong = platform::trimmed(wrongForm);
        const QString right = platform::trimmed(correctionWords.value(wrongForm));
        if (!usableHint(wrong) || !usableHint(right) || wrongFormsTaken.contains(wrong.toLower()) ||
            !budget.take(wrong.size() + right.size() + 1))
            continue;
        corrections.insert(wrong, right);
        wrongFormsTaken.insert(wrong.toLower());
    }

    QJsonArray words;
    QSet<QString> hotwordsTaken;
    // Hot words keep the caller's order; a word already taken, compared lowercased after trimming,
    // is skipped.
    for (const QString &hotword : hotwords) {
        const QString term = platform::trimmed(hotword);
        if (!usableHint(term) || hotwordsTaken.contains(term.toLower()) || !budget.take(term.size()))
            continue;
        hotwordsTaken.insert(term.toLower());
        words.append(QJsonObject{{QStringLiteral("word"), term}});
    }

    QJsonObject context;
    if (!words.isEmpty())
        context.insert(QStringLiteral("hotwords"), words);
    if (!corrections.isEmpty())
        context.insert(QStringLiteral("correct_words"), corrections);
    return context;
}

} // namespace

// "Volc.Custom" passes through as "volc.custom"; any name containing "1.0" or "bigmodel" gets the
// bigasr resource; everything else, including an empty or null model, gets the seedasr one.
QString LXVolcengineResourceIDForModel(const QString &model) {
    const QString normalized = platform::trimmed(platform::orEmpty(model)).toLower();
    if (normalized.startsWith(QLatin1String("volc.")))
        return normalized;
    if (normalized.contains(QLatin1String("1.0")) || normalized.contains(QLatin1String("bigmodel")))
        return QStringLiteral("volc.bigasr.sauc.duration");
    return QStringLiteral("volc.seedasr.sauc.duration");
}

QMap<QString, QString> LXVolcengineHandshakeHeaders(const QString &appID, const QString &accessToken,
                                                    const QString &model,
                                                    const QString &connectionIdentifier) {
    QMap<QString, QString> headers{
        {QStringLiteral("X-Api-Resource-Id"), LXVolcengineResourceIDForModel(model)},
        {QStringLiteral("X-Api-Connect-Id"), platform::orEmpty(connectionIdentifier)},
    };
    // A token that LXVolcengineCredentialLooksLikeCurrentAPIKey accepts is sent alone as X-Api-Key
    // and the App ID is not sent; any other token goes with the App ID as the key pair.
    if (LXVolcengineCredentialLooksLikeCurrentAPIKey(accessToken)) {
        headers.insert(QStringLiteral("X-Api-Key"), accessToken);
    } else {
        headers.insert(QStringLiteral("X-Api-App-Key"), platform::orEmpty(appID));
        headers.insert(QStringLiteral("X-Api-Access-Key"), platform::orEmpty(accessToken));
    }
    return headers;
}

QJsonObject LXVolcengineRealtimeRequestPayloadWithHintsAndTransport(
    const QStringList &hotwords, const QMap<QString, QString> &correctionWords, bool usesOggOpus) {
    QJsonObject request{
        {QStringLiteral("model_name"), QStringLiteral("bigmodel")},
        {QStringLiteral("enable_itn"), true},
        {QStringLiteral("enable_punc"), true},
        {QStringLiteral("enable_ddc"), false},
        {QStringLiteral("enable_nonstream"), true},
        {QStringLiteral("show_utterances"), true},
        {QStringLiteral("result_type"), QStringLiteral("full")},
    };
    const QJsonObject context = hintContext(hotwords, correctionWords);
    if (!context.isEmpty()) {
        // The hint object travels as a string of compact JSON inside the request, not as a nested
        // object; with no usable hints the corpus entry is left out.
        const QString text = QString::fromUtf8(QJsonDocument(context).toJson(QJsonDocument::Compact));
        if (!text.isEmpty())
            request.insert(QStringLiteral("corpus"), QJsonObject{{QStringLiteral("context"), text}});
    }
    // Audio is always described as 16 kHz, 16-bit, mono; only format and codec follow
    // `usesOggOpus`.
    return QJsonObject{
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("uid"), QStringLiteral("brindlecove")}}},
        {QStringLiteral("audio"),
         QJsonObject{
             {QStringLiteral("format"), usesOggOpus ? QStringLiteral("ogg") : QStringLiteral("pcm")},
             {QStringLiteral("codec"), usesOggOpus ? QStringLiteral("opus") : QStringLiteral("raw")},
             {QStringLiteral("rate"), 16000},
             {QStringLiteral("bits"), 16},
             {QStringLiteral("channel"), 1},
         }},
        {QStringLiteral("request"), request},
    };
}

// Both wrappers ask for raw PCM; the shorter one also sends no corrections.
QJsonObject LXVolcengineRealtimeRequestPayloadWithHints(const QStringList &hotwords,
                                                        const QMap<QString, QString> &correctionWords) {
    return LXVolcengineRealtimeRequestPayloadWithHintsAndTransport(hotwords, correctionWords, false);
}

QJsonObject LXVolcengineRealtimeRequestPayload(const QStringList &hotwords) {
    return LXVolcengineRealtimeRequestPayloadWithHints(hotwords, {});
}
