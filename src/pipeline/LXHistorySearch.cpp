#include "pipeline/LXHistorySearch.h"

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
        else
            appendFolded(folded, c, 0);
    }
    return folded;
}

bool LXHistoryRecordMatchesFoldedQuery(const LXHistoryRecord &record, const QString &foldedQuery) {
    for (const QString *field :
         {&record.rawTranscript(), &record.finalText(), &record.transcribeProvider(),
          &record.transcribeModel(), &record.polishProvider(), &record.polishModel(), &record.targetApp()}) {
        if (!field->isEmpty() && LXHistorySearchFolded(*field).contains(foldedQuery))
            return true;
    }
    return false;
}
