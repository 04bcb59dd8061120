#include "pipeline/LXHistorySearch.h"

#include <algorithm>

namespace {

void appendFolded(QString &out, QChar c, int depth) {
    if (c.category() == QChar::Mark_NonSpacing)
        return;
    // Canonical decompositions split a letter from its accents; the depth bound only
    // guards against a malformed table.
    if (depth < 4 && c.decompositionTag() == QChar::Canonical) {
        for (const QChar part : c.decomposition())
            appendFolded(out, part, depth + 1);
        return;
    }
    out.append(c.toCaseFolded());
}

} // namespace

QString LXHistorySearchFolded(const QString &text) {
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x80)
            folded.append(QChar(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit));
        else if (unit >= 0x4E00 && unit <= 0x9FFF)
            folded.append(c); // unified ideographs have neither case nor marks
        else
            appendFolded(folded, c, 0);
    }
    return folded;
}

namespace {

// Characters that folding leaves as they are, apart from ASCII case. The CJK symbols and
// punctuation block holds four tone marks (U+302A to U+302D) that folding removes.
bool foldsToItself(char16_t unit) {
    const bool cjkSymbol = unit >= 0x3000 && unit <= 0x303F && !(unit >= 0x302A && unit <= 0x302D);
    return unit < 0x80 || cjkSymbol || (unit >= 0x4E00 && unit <= 0x9FFF) ||
           (unit >= 0xFF01 && unit <= 0xFF20);
}

// Most dictated text is ASCII and Chinese: there an ASCII-case-insensitive search gives the
// same answer without building a folded copy.
bool fieldContains(const QString &field, const QString &foldedQuery) {
    const bool plain =
        std::all_of(field.cbegin(), field.cend(), [](QChar c) { return foldsToItself(c.unicode()); });
    return plain ? field.contains(foldedQuery, Qt::CaseInsensitive)
                 : LXHistorySearchFolded(field).contains(foldedQuery);
}

} // namespace

bool LXHistoryRecordMatchesFoldedQuery(const LXHistoryRecord &record, const QString &foldedQuery) {
    for (const QString *field :
         {&record.rawTranscript(), &record.finalText(), &record.transcribeProvider(),
          &record.transcribeModel(), &record.polishProvider(), &record.polishModel(), &record.targetApp()}) {
        if (!field->isEmpty() && fieldContains(*field, foldedQuery))
            return true;
    }
    return false;
}

QList<LXHistoryRecord> LXHistoryRecordsMatchingFoldedQuery(const QList<LXHistoryRecord> &records,
                                                           const QString &foldedQuery) {
    if (foldedQuery.isEmpty())
        return records;
    QList<LXHistoryRecord> found;
    for (const LXHistoryRecord &record : records) {
        if (LXHistoryRecordMatchesFoldedQuery(record, foldedQuery))
            found.append(record);
    }
    return found;
}
