#include "pipeline/LXHistorySearch.h"

#include <gtest/gtest.h>

namespace {

LXHistoryRecord recordWithFinalText(const QString &text) {
    LXHistoryRecordFields fields;
    fields.identifier = QStringLiteral("R");
    fields.sessionIdentifier = QStringLiteral("S");
    fields.createdAt = QDateTime::currentDateTimeUtc();
    fields.finalText = text;
    return *LXHistoryRecord::make(fields);
}

} // namespace

// Texts made only of ASCII and Chinese take a shortcut; it must answer as the full folding
// does, also for the characters near the edges of what the shortcut takes.
TEST(LXHistorySearch, TheShortcutForPlainTextAgreesWithFolding) {
    const struct {
        const char16_t *field;
        const char16_t *query;
        bool matches;
    } rows[] = {
        {u"Hello 世界", u"hello", true},    {u"Hello 世界", u"HELLO 世", true},
        {u"你好，世界。", u"，世", true},   {u"中\u302A文", u"中文", true},
        {u"中\u302B文", u"中文", true},     {u"ab\u302Ccd", u"abcd", true},
        {u"ab\u302Dcd", u"ABCD", true},     {u"中\u302E文", u"中文", false}, // a spacing mark stays
        {u"中\u3029文", u"中文", false},                                     // a numeral, not a mark
        {u"\uFF01\uFF10", u"\uFF10", true},
    };
    for (const auto &row : rows) {
        const QString field = QString::fromUtf16(row.field);
        const QString query = LXHistorySearchFolded(QString::fromUtf16(row.query));
        SCOPED_TRACE(field.toStdString() + " / " + query.toStdString());
        EXPECT_EQ(LXHistorySearchFolded(field).contains(query), row.matches);
        EXPECT_EQ(LXHistoryRecordMatchesFoldedQuery(recordWithFinalText(field), query), row.matches);
    }
}
