/*
 * Tests the history page's state object on its own, with no widgets: favourites kept in the
 * standard defaults, filtering a store by query, recording and favourite, narrowing a query over
 * records already listed, planning the day-grouped list, selection fallback when groups collapse,
 * and the empty-state texts. Records come from the StoreScope helpers, and the helpers below turn
 * records and plans into identifier and title lists so each expectation compares plain strings.
 * Several tests walk a table of cases through one state object, changing only query, filterKind,
 * records or selection between cases, so whatever a case leaves behind carries into the next.
 */
#include "HistoryStoreScope.h"

#include "controlcenter/history/LXCCHistoryPageState.h"
#include "controlcenter/history/LXCCHistoryRecordText.h"

#include <gtest/gtest.h>

using namespace historytest;

namespace {

// Reads back what the state wrote under the favourites key; a missing value reads as an empty
// list.
QStringList storedFavorites() {
    return platform::Defaults::standard().stringList(LXCCHistoryFavoritesDefaultsKey).value_or(QStringList());
}

// Keeps the records' order, so the order a call returns is part of what each expectation checks.
QStringList identifiers(const QList<LXHistoryRecord> &records) {
    QStringList list;
    for (const LXHistoryRecord &record : records)
        list << record.identifier();
    return list;
}

// A plan reduced to its section titles and all its rows in one list; which section held a row is
// lost, only the overall order is kept.
struct PlanShape {
    QStringList headers;
    QStringList rows;
};

// Rows are appended section by section, so a collapsed section that plans no rows adds its title
// but nothing to rows.
PlanShape shape(const LXCCHistoryListPlan &plan) {
    PlanShape s;
    for (const auto &section : plan.sections) {
        s.headers << section.title;
        s.rows << identifiers(section.rows);
    }
    return s;
}

} // namespace

// The stored value mixes a duplicate, a number and an empty string; reading only "c" back shows
// that non-strings, empty strings and repeats are all dropped.
TEST(HistoryPageState, FavouritesAreReadLeniantlyAndStoredSorted) {
    platform::Defaults::standard().set(
        LXCCHistoryFavoritesDefaultsKey,
        QVariantList{QStringLiteral("c"), 7, QString(""), QStringLiteral("c")});
    LXCCHistoryPageState state(platform::Defaults::standard());
    EXPECT_EQ(state.favoriteIdentifiers(), QSet<QString>{QStringLiteral("c")});

    // A toggle returns true when it adds and false when it removes. "b" goes in before "a", yet
    // the stored list comes back sorted.
    EXPECT_EQ(state.toggleFavorite(QStringLiteral("b")), std::optional<bool>(true));
    EXPECT_EQ(state.toggleFavorite(QStringLiteral("a")), std::optional<bool>(true));
    EXPECT_EQ(storedFavorites(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(state.toggleFavorite(QStringLiteral("c")), std::optional<bool>(false));
    // An empty identifier is refused with nullopt and changes nothing stored.
    EXPECT_EQ(state.toggleFavorite(QString()), std::nullopt);
    EXPECT_EQ(storedFavorites(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // Pruning writes only when something went.
    platform::Defaults::standard().set(LXCCHistoryFavoritesDefaultsKey, QStringLiteral("untouched"));
    // The key was overwritten with a plain string so that any write would show; both favourites
    // are still among the records, so nothing is pruned and the string stays.
    state.pruneFavorites({record(QStringLiteral("a"), now()), record(QStringLiteral("b"), now())});
    EXPECT_EQ(platform::Defaults::standard().string(LXCCHistoryFavoritesDefaultsKey),
              QStringLiteral("untouched"));
    // Only "b" is left among the records, so "a" is dropped and the list is written again.
    state.pruneFavorites({record(QStringLiteral("b"), now())});
    EXPECT_EQ(storedFavorites(), QStringList{QStringLiteral("b")});

    // A string where a list is expected reads as no favourites at all.
    platform::Defaults::standard().set(LXCCHistoryFavoritesDefaultsKey, QStringLiteral("not a list"));
    EXPECT_TRUE(LXCCHistoryPageState(platform::Defaults::standard()).favoriteIdentifiers().isEmpty());
}

// Filter kind 0 lists everything, 1 only records with a recording, 2 only favourites. Recordings
// are added by file base name; the expected lists show that "odd" and "symbols" are matched
// through their odd session identifiers, while "unknown-session" matches no record.
TEST(HistoryPageState, FiltersBySearchRecordingAndFavourite) {
    StoreScope scope;
    LXHistoryRecordFields odd =
        fields(QStringLiteral("odd"), local(2026, 6, 10, 9), QStringLiteral("会议纪要"));
    odd.sessionIdentifier = QStringLiteral("se$ss/ion");
    scope.add(make(odd));
    scope.add(record(QStringLiteral("plain"), local(2026, 6, 10, 11), QStringLiteral("Café au lait")));
    scope.add(record(QStringLiteral("older"), local(2026, 6, 8, 11), QStringLiteral("会议改期")));
    StoreScope::addRecording(QStringLiteral("session$$"));
    LXHistoryRecordFields onlySymbols =
        fields(QStringLiteral("symbols"), local(2026, 6, 7), QStringLiteral("x"));
    onlySymbols.sessionIdentifier = QStringLiteral("$$$");
    scope.add(make(onlySymbols));
    StoreScope::addRecording(QStringLiteral("session")); // "se$ss/ion" reduced
    StoreScope::addRecording(QStringLiteral("unknown-session"));

    LXCCHistoryPageState state(platform::Defaults::standard());
    state.toggleFavorite(QStringLiteral("older"));
    const struct {
        const char *name;
        QString query;
        int filter;
        QStringList listed;
    } cases[] = {
        {"all, newest first", QString(), 0, {"plain", "odd", "older", "symbols"}},
        {"query without accents", QStringLiteral("CAFE"), 0, {"plain"}},
        {"query of spaces", QStringLiteral("   "), 0, {"plain", "odd", "older", "symbols"}},
        {"with a recording, names reduced", QString(), 1, {"odd", "symbols"}},
        {"favourites", QString(), 2, {"older"}},
        {"query and favourites", QStringLiteral("会议"), 2, {"older"}},
    };
    // Newest first: "plain" (10 June, 11:00), "odd" (10 June, 9:00), "older" (8 June), "symbols"
    // (7 June). "CAFE" finds "Café", so matching ignores case and accents, and a query of spaces
    // filters nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        state.query = c.query;
        state.filterKind = c.filter;
        EXPECT_EQ(identifiers(state.filteredRecords(*scope.store, LXCCHistoryRecordingBaseNames())),
                  c.listed);
    }
    // Out-of-range kinds such as 3 or -1 fall back to 0; a kind in range is kept.
    EXPECT_EQ(LXCCHistoryPageState::normalizedFilterKind(3), 0);
    EXPECT_EQ(LXCCHistoryPageState::normalizedFilterKind(-1), 0);
    EXPECT_EQ(LXCCHistoryPageState::normalizedFilterKind(2), 2);
}

// A query that only adds to the one the records were listed for is matched against the listed
// records alone; the answer must be the store's own, with the filter kept.
TEST(HistoryPageState, NarrowingAQueryGivesWhatTheStoreWould) {
    StoreScope scope;
    LXHistoryRecordFields app = fields(QStringLiteral("app"), local(2026, 6, 10, 12), QStringLiteral("你好"));
    app.targetApp = QStringLiteral("Budgeteer");
    scope.add(make(app));
    scope.add(record(QStringLiteral("cafe"), local(2026, 6, 10, 11), QStringLiteral("Café budget")));
    scope.add(record(QStringLiteral("bus"), local(2026, 6, 10, 10), QStringLiteral("Take the bus")));
    scope.add(record(QStringLiteral("zh"), local(2026, 6, 10, 9), QStringLiteral("第三季度预算")));
    const struct {
        const char *name;
        QString listed;
        QString query;
        int filter;
        bool narrows;
    } cases[] = {
        {"from nothing", QString(), QStringLiteral("bu"), 0, true},
        {"one more letter", QStringLiteral("bu"), QStringLiteral("bud"), 0, true},
        {"case and spaces differ", QStringLiteral(" Bu"), QStringLiteral("BUDG  "), 0, true},
        {"an accent added", QStringLiteral("caf"), QStringLiteral("café"), 0, true},
        {"a letter in front", QStringLiteral("us"), QStringLiteral("bus"), 0, true},
        {"the same", QStringLiteral("第三"), QStringLiteral("第三"), 0, true},
        {"under the favourites", QStringLiteral("b"), QStringLiteral("bu"), 2, true},
        {"a letter taken away", QStringLiteral("bud"), QStringLiteral("bu"), 0, false},
        {"emptied", QStringLiteral("bu"), QString(), 0, false},
        {"another word", QStringLiteral("bus"), QStringLiteral("budget"), 0, false},
    };
    LXCCHistoryPageState state(platform::Defaults::standard());
    state.toggleFavorite(QStringLiteral("app"));
    state.toggleFavorite(QStringLiteral("bus"));
    // Each case first lists the records for the old query under the filter, then sets the new
    // query. recordsNarrowedFrom gives a value only when the new query adds to the old one after
    // case and spaces are evened out; "us" to "bus" counts, so a letter in front also narrows.
    // When it does narrow, the result must equal a full search of the store, including "app",
    // which matches only through its target application.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        state.filterKind = c.filter;
        state.query = c.listed;
        state.records = state.filteredRecords(*scope.store, {});
        state.query = c.query;
        const std::optional<QList<LXHistoryRecord>> narrowed = state.recordsNarrowedFrom(c.listed);
        ASSERT_EQ(narrowed.has_value(), c.narrows);
        if (narrowed) {
            EXPECT_EQ(identifiers(*narrowed), identifiers(state.filteredRecords(*scope.store, {})));
        }
    }
}

// Dated records land under their day: 10 June under 今天, 9 June under 昨天, older ones under 更早记录.
TEST(HistoryPageState, ListShowsEmptyDaysBeforeOlderRecordsUnlessNarrowed) {
    LXCCHistoryPageState state(platform::Defaults::standard());
    const QStringList all{"今天", "昨天", "前天", "更早记录"};
    const struct {
        const char *name;
        QList<LXHistoryRecord> records;
        QString query;
        int filter;
        QStringList headers;
    } cases[] = {
        {"only last week", {record("w1", local(2026, 6, 3)), record("w2", local(2026, 6, 2))}, {}, 0, all},
        {"last week, narrowed", {record("w1", local(2026, 6, 3))}, QStringLiteral("天气"), 0, {"更早记录"}},
        {"last week, filtered", {record("w1", local(2026, 6, 3))}, {}, 2, {"更早记录"}},
        {"only today", {record("t", local(2026, 6, 10))}, {}, 0, {"今天"}},
        {"only today, narrowed", {record("t", local(2026, 6, 10))}, QStringLiteral("x"), 0, {"今天"}},
        {"yesterday and earlier",
         {record("y", local(2026, 6, 9)), record("e", local(2026, 1, 1))},
         {},
         0,
         all},
        {"spaces only count as no query", {record("e", local(2026, 1, 1))}, QStringLiteral("  "), 0, all},
        {"nothing", {}, {}, 0, {}},
    };
    // With no query and no filter, older records bring every day header before them, even empty
    // ones; under a query or the favourites filter, only groups that hold rows appear. Records
    // from today alone give just 今天, since no older group follows.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        state.records = c.records;
        state.query = c.query;
        state.filterKind = c.filter;
        EXPECT_EQ(shape(state.planList(now())).headers, c.headers);
    }
}

TEST(HistoryPageState, SelectionFallsBackToTheNextVisibleRecord) {
    LXCCHistoryPageState state(platform::Defaults::standard());
    state.records = {record("t1", local(2026, 6, 10, 14)), record("t2", local(2026, 6, 10, 10)),
                     record("y1", local(2026, 6, 9, 14)), record("e1", local(2026, 5, 1))};

    // planList both returns the selection and writes it back into selectedIdentifier.
    LXCCHistoryListPlan plan = state.planList(now());
    EXPECT_EQ(state.selectedIdentifier, QStringLiteral("t1")) << "nothing selected: the first row";
    EXPECT_EQ(plan.selected->identifier(), QStringLiteral("t1"));

    state.selectedIdentifier = QStringLiteral("t2");
    // Collapsing 今天 hides "t1" and "t2"; the selection moves from "t2" to the first visible row
    // after it.
    state.toggleSection(LXCCHistorySectionToday);
    plan = state.planList(now());
    EXPECT_EQ(state.selectedIdentifier, QStringLiteral("y1")) << "collapsed: the next visible after it";
    EXPECT_EQ(shape(plan).rows, (QStringList{"y1", "e1"}));

    state.selectedIdentifier = QStringLiteral("e1");
    // "e1" is the last row, so collapsing its group sends the selection back to the first visible
    // row.
    state.toggleSection(LXCCHistorySectionEarlier);
    state.planList(now());
    EXPECT_EQ(state.selectedIdentifier, QStringLiteral("y1")) << "nothing after it: the first visible";

    // 今天, 更早记录 and now 昨天 are collapsed, and 前天 holds no records, so no row is left to select.
    state.toggleSection(LXCCHistorySectionYesterday);
    plan = state.planList(now());
    EXPECT_TRUE(state.selectedIdentifier.isNull()) << "every group collapsed";
    EXPECT_FALSE(plan.selected);
    EXPECT_EQ(plan.sections.size(), 4) << "collapsed headers still show";

    // Toggling 昨天 a second time expands it again; a toggle with an empty section name returns
    // false.
    state.toggleSection(LXCCHistorySectionYesterday);
    EXPECT_FALSE(state.toggleSection(QString()));
    EXPECT_FALSE(state.collapsedSections().contains(LXCCHistorySectionYesterday))
        << "toggled twice: expanded";
}

TEST(HistoryPageState, EmptyStatesAndDetailHints) {
    LXCCHistoryPageState state(platform::Defaults::standard());
    const struct {
        const char *name;
        QString query;
        int filter;
        QString title;
        QString subtitle;
        QString hint;
    } cases[] = {
        {"no history",
         {},
         0,
         "还没有历史记录",
         "完成一次语音输入后会显示在这里",
         "完成一次语音输入后，可在这里查看文本对照"},
        {"a search", "x", 1, "没有匹配的记录", "调整关键词或筛选条件后再试", "当前条件下没有可查看的记录"},
        {"spaces only", "  ", 0, "没有匹配的记录", "调整关键词或筛选条件后再试",
         "完成一次语音输入后，可在这里查看文本对照"},
        {"recordings",
         {},
         1,
         "没有带录音的记录",
         "开启录音保存后，新记录会显示在这里",
         "当前条件下没有可查看的记录"},
        {"favourites",
         {},
         2,
         "没有已收藏的记录",
         "点击记录右侧的收藏图标后会显示在这里",
         "当前条件下没有可查看的记录"},
    };
    // The title and subtitle depend on the query and filter. The detail hint switches to "no
    // records under these conditions" only for filters 1 and 2; a query of spaces under filter 0
    // gets the no-match title but the first-use hint.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        state.query = c.query;
        state.filterKind = c.filter;
        // A selection that names no listed record is cleared by planning.
        state.selectedIdentifier = QStringLiteral("gone");
        const LXCCHistoryListPlan plan = state.planList(now());
        EXPECT_EQ(plan.emptyTitle, c.title);
        EXPECT_EQ(plan.emptySubtitle, c.subtitle);
        EXPECT_EQ(state.emptyDetailHint(), c.hint);
        EXPECT_TRUE(state.selectedIdentifier.isNull());
    }
    // The filter is still 2 from the last case, yet once records exist the hint asks the user to
    // pick a record.
    state.records = {record("t", now())};
    EXPECT_EQ(state.emptyDetailHint(), QStringLiteral("选择左侧的一条记录查看详细内容"));
}
