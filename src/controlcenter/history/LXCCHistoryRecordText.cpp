/*
 * Turns history records into the list's display text: day groups, row times, search matches and
 * highlight ranges, one-line previews, warning and neutral states, and model, style and result
 * labels. Matching uses LXHistorySearchFolded. Highlighting folds the text one source character at
 * a time and records where each folded unit came from, so a match in folded text maps back onto
 * the original characters.
 */
#include "controlcenter/history/LXCCHistoryRecordText.h"

#include "capsule/LXVoiceHUDMessages.h"
#include "pipeline/LXHistorySearch.h"
#include "platform/Text.h"
#include "settings/LXProviderTable.h"

#include <QLocale>

#include <array>

namespace {

QString text(const char *utf8) {
    return QString::fromUtf8(utf8);
}

// Records with these statuses have no text but are not failures. LXCCHistoryRecordIsNeutralNoText
// and LXCCHistoryResultMessage both test for them first.
bool isNeutralStatus(const QString &status) {
    return status == LXHistoryStatusNoSpeech || status == LXHistoryStatusCancelled ||
           status == LXHistoryStatusNoText;
}

// The text folded as the store's search folds it, with the original position where each
// folded unit came from.
struct FoldedText {
    QString folded;
    // starts.at(k) and ends.at(k) bound the original span that produced folded.at(k), so all three
    // lists stay the same length.
    QList<qsizetype> starts;
    QList<qsizetype> ends;
};

FoldedText foldWithPositions(const QString &original) {
    FoldedText result;
    qsizetype i = 0;
    while (i < original.size()) {
        // A surrogate pair is folded as one piece of length 2, so a highlight never splits it.
        const qsizetype length = original.at(i).isHighSurrogate() && i + 1 < original.size() ? 2 : 1;
        const QString piece = LXHistorySearchFolded(original.mid(i, length));
        // A combining mark folds to nothing: it belongs to the letter before it, so a match
        // ending on that letter takes its accent along instead of splitting the character.
        if (piece.isEmpty() && !result.ends.isEmpty())
            result.ends.last() = i + length;
        // A piece that folds to several units maps each of them to the same original span. An
        // empty piece at the very start has no earlier unit and is dropped.
        for (qsizetype k = 0; k < piece.size(); ++k) {
            result.folded.append(piece.at(k));
            result.starts.append(i);
            result.ends.append(i + length);
        }
        i += length;
    }
    return result;
}

} // namespace

const QList<QString> &LXCCHistorySectionOrder() {
    static const QList<QString> order{LXCCHistorySectionToday, LXCCHistorySectionYesterday,
                                      LXCCHistorySectionDayBeforeYesterday, LXCCHistorySectionEarlier};
    return order;
}

LXCCHistoryDayGroups::LXCCHistoryDayGroups(const QDateTime &now) {
    const QDate today = now.toLocalTime().date();
    // For i from 0 to 3 this gives the local midnights of today-2, today-1, today and today+1.
    // Each bound is an actual instant, so a day of unusual length is still bounded correctly.
    for (int i = 0; i < 4; ++i)
        starts_[i] = today.addDays(i - 2).startOfDay().toMSecsSinceEpoch();
}

qsizetype LXCCHistoryDayGroups::sectionIndex(const QDateTime &createdAt) const {
    // Indexes into LXCCHistorySectionOrder: today, yesterday, the day before, earlier.
    if (!createdAt.isValid())
        return 3;
    const qint64 instant = createdAt.toMSecsSinceEpoch();
    // Records before the day before yesterday, or from tomorrow on, both fall into "earlier".
    // Example: with now at 10:00 on some day, a record at 23:30 the previous day is at least
    // starts_[1] but below starts_[2], so it gets 1 (yesterday).
    if (instant >= starts_[3] || instant < starts_[0])
        return 3;
    return instant >= starts_[2] ? 0 : instant >= starts_[1] ? 1 : 2;
}

QString LXCCHistorySectionTitle(const QString &sectionIdentifier) {
    if (sectionIdentifier == LXCCHistorySectionToday)
        return text("今天");
    if (sectionIdentifier == LXCCHistorySectionYesterday)
        return text("昨天");
    if (sectionIdentifier == LXCCHistorySectionDayBeforeYesterday)
        return text("前天");
    return text("更早记录");
}

QString LXCCHistoryListTimeText(const QDateTime &createdAt, const QString &sectionIdentifier,
                                const QDateTime &now) {
    if (!createdAt.isValid())
        return text("时间未知");
    // The locale is fixed to Chinese (China) whatever the system locale is.
    const QLocale locale(QLocale::Chinese, QLocale::China);
    const QDateTime local = createdAt.toLocalTime();
    const QString hourMinute = locale.toString(local, QStringLiteral("HH:mm"));
    if (sectionIdentifier == LXCCHistorySectionYesterday)
        return text("昨天 %1").arg(hourMinute);
    if (sectionIdentifier == LXCCHistorySectionDayBeforeYesterday)
        return text("前天 %1").arg(hourMinute);
    if (sectionIdentifier == LXCCHistorySectionEarlier) {
        // Earlier rows leave out the year only when it equals now's local year. Today's rows and
        // any unknown group show only hour and minute.
        if (local.date().year() == now.toLocalTime().date().year())
            return locale.toString(local, text("M月d日 HH:mm"));
        return locale.toString(local, text("yyyy年M月d日 HH:mm"));
    }
    return hourMinute;
}

bool LXCCHistoryTextMatchesQuery(const QString &text, const QString &query) {
    if (text.isEmpty() || query.isEmpty())
        return false;
    const QString folded = LXHistorySearchFolded(query);
    return !folded.isEmpty() && LXHistorySearchFolded(text).contains(folded);
}

QList<std::pair<qsizetype, qsizetype>> LXCCHistoryQueryRanges(const QString &text, const QString &query,
                                                              qsizetype from) {
    QList<std::pair<qsizetype, qsizetype>> ranges;
    const QString needle = LXHistorySearchFolded(platform::trimmed(query));
    if (needle.isEmpty() || from >= text.size())
        return ranges;
    // Only the text from `from` on is folded, so each position found is relative to it and `from`
    // is added back in the range.
    const FoldedText haystack = foldWithPositions(text.mid(from));
    qsizetype at = haystack.folded.indexOf(needle);
    // Each search resumes after the whole match, so occurrences never overlap. Example: text "Ab
    // cAB", query " ab ", from 0: needle "ab" is found at folded 0 and 4, giving (0, 2) and (4,
    // 2); with from 3 only "cAB" is searched and gives (4, 2).
    while (at >= 0) {
        const qsizetype start = haystack.starts.at(at);
        const qsizetype end = haystack.ends.at(at + needle.size() - 1);
        ranges.append({from + start, end - start});
        at = haystack.folded.indexOf(needle, at + needle.size());
    }
    return ranges;
}

QString LXCCHistoryNormalizedPreviewText(const QString &text) {
    if (text.isNull())
        return QStringLiteral("");
    QString joined = text;
    // Each break character becomes one space, so CR followed by LF leaves two spaces inside the
    // text; only the ends are trimmed.
    joined.replace(QLatin1Char('\r'), QLatin1Char(' '));
    joined.replace(QLatin1Char('\n'), QLatin1Char(' '));
    joined.replace(QChar(0x2028), QLatin1Char(' '));
    joined.replace(QChar(0x2029), QLatin1Char(' '));
    return platform::trimmed(joined);
}

LXCCHistoryPreview LXCCHistorySearchAwarePreview(const std::optional<LXHistoryRecord> &record,
                                                 const QString &query) {
    LXCCHistoryPreview preview;
    QString body;
    QString prefix;
    if (record) {
        // Without a query, or when no field matches, the body is the final text, or the raw
        // transcript when the final text is empty, and no prefix is added.
        body = record->finalText().isEmpty() ? record->rawTranscript() : record->finalText();
        const QString trimmedQuery = platform::trimmed(query);
        if (!trimmedQuery.isEmpty()) {
            // Fields are checked in this order and the first match wins, so a query found in both
            // the final text and the app shows the final text, with prefixLength 0. Empty fields
            // never match.
            const std::array<std::pair<QString, const char *>, 7> fields{{
                {record->finalText(), ""},
                {record->rawTranscript(), "原始转写 · "},
                {record->targetApp(), "App · "},
                {record->transcribeModel(), "转写模型 · "},
                {record->transcribeProvider(), "转写服务 · "},
                {record->polishModel(), "润色模型 · "},
                {record->polishProvider(), "润色服务 · "},
            }};
            for (const auto &[field, fieldPrefix] : fields) {
                if (LXCCHistoryTextMatchesQuery(field, trimmedQuery)) {
                    body = field;
                    prefix = text(fieldPrefix);
                    break;
                }
            }
        }
    }
    const QString normalized = LXCCHistoryNormalizedPreviewText(body);
    preview.prefixLength = prefix.size();
    preview.text = normalized.isEmpty() ? text("无文本") : prefix + normalized;
    return preview;
}

bool LXCCHistoryRecordIsNeutralNoText(const std::optional<LXHistoryRecord> &record) {
    // Any final text rules out neutral. Otherwise either a neutral status or an error message that
    // normalizes to the HUD's no-speech message makes the record neutral.
    if (!record || !record->finalText().isEmpty())
        return false;
    if (isNeutralStatus(record->status()))
        return true;
    return !record->errorMessage().isEmpty() &&
           LXVoiceHUDNormalizedErrorMessage(record->errorMessage()) == text("未检测到语音");
}

bool LXCCHistoryRecordShowsSystemWarning(const std::optional<LXHistoryRecord> &record) {
    // Neutral records are excluded first, so a cancelled or no-speech record never warns, even
    // when it has an error text.
    if (!record || LXCCHistoryRecordIsNeutralNoText(record))
        return false;
    static const std::array<const char *, 28> errorKeywords{"网络",           "断网",
                                                            "连接中断",       "连接失败",
                                                            "连接超时",       "服务超时",
                                                            "服务端",         "服务器",
                                                            "服务不可用",     "服务异常",
                                                            "鉴权",           "认证失败",
                                                            "api key",        "apikey",
                                                            "api_key",        "unauthorized",
                                                            "forbidden",      "network",
                                                            "timeout",        "timed out",
                                                            "socket",         "connection lost",
                                                            "cannot connect", "not connected",
                                                            "http 5",         "internal server",
                                                            "bad gateway",    "service unavailable"};
    // The error is lowercased, so the Latin keywords, all written in lower case, match any
    // capitalization. "http 5" catches texts such as "http 503".
    const QString error = platform::trimmed(record->errorMessage().toLower());
    for (const char *keyword : errorKeywords) {
        if (error.contains(text(keyword)))
            return true;
    }
    const QVariant category = record->developerDiagnostics().value(QStringLiteral("failureCategory"));
    if (category.typeId() == QMetaType::QString) {
        const QString lower = category.toString().toLower();
        for (const char *word : {"network", "authorization", "authentication", "server", "service"}) {
            if (lower.contains(QLatin1String(word)))
                return true;
        }
    }
    // As a last check, a record without final text warns when its status is the failed status,
    // contains "fail" in any case, or contains 失败.
    const QString &status = record->status();
    return record->finalText().isEmpty() &&
           (status == LXHistoryStatusFailed || status.toLower().contains(QLatin1String("fail")) ||
            status.contains(text("失败")));
}

// Example: provider display name "X" and model "m" give "X · m", and a model equal to "X" gives
// just "X". A transcription model is first mapped through LXTranscribeModelDisplayName.
QString LXCCHistoryModelWithProvider(const QString &provider, const QString &model, bool transcription) {
    const QString skipped = text("已跳过");
    const QString trimmedProvider = platform::trimmed(provider);
    const QString trimmedModel = platform::trimmed(model);
    if (trimmedProvider == skipped || trimmedModel == skipped)
        return skipped;
    const QString name = LXCCProviderDisplayName(trimmedProvider);
    const QString modelText =
        transcription ? LXTranscribeModelDisplayName(trimmedProvider, trimmedModel) : trimmedModel;
    if (name.isEmpty() || name == text("—"))
        return modelText.isEmpty() ? text("—") : modelText;
    if (modelText.isEmpty() || modelText == name)
        return name;
    return QStringLiteral("%1 · %2").arg(name, modelText);
}

QString LXCCHistoryPolishLevelDisplay(const QString &level) {
    const QString trimmed = platform::trimmed(level);
    if (trimmed.isEmpty())
        return QStringLiteral("");
    if (trimmed.startsWith(text("润色风格")) || trimmed.startsWith(text("自定义风格")) ||
        trimmed == text("已跳过润色"))
        return trimmed;
    if (trimmed.startsWith(text("润色等级"))) {
        QString renamed = trimmed;
        return renamed.replace(text("润色等级"), text("润色风格"));
    }
    if (trimmed == text("自定义"))
        return text("自定义风格");
    // Only the first character is checked, so for example "2" becomes "润色风格2". The 润色等级 prefix
    // above is likewise swapped, so "润色等级3" becomes "润色风格3".
    const char16_t first = trimmed.at(0).unicode();
    if (first >= u'1' && first <= u'3')
        return text("润色风格%1").arg(trimmed);
    return trimmed;
}

QString LXCCHistoryResultMessage(const std::optional<LXHistoryRecord> &record) {
    if (!record)
        return QStringLiteral("");
    // A neutral status is shown as stored. A record that is neutral only through its error message
    // reports the no-speech status rather than that message. Any other record shows its error
    // message, with null turned into empty.
    if (isNeutralStatus(record->status()))
        return record->status();
    if (LXCCHistoryRecordIsNeutralNoText(record))
        return LXHistoryStatusNoSpeech;
    return record->errorMessage().isNull() ? QStringLiteral("") : record->errorMessage();
}
