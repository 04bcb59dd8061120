#include "PageFixture.h"

#include "kit/LXCCInputView.h"
#include "kit/LXCCTextFields.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>

#include <future>

using namespace historytest;

namespace {

QString emptyTitle(const LXCCHistoryPage &page) {
    const auto *title = page.listDocument()->findChild<QLabel *>(QStringLiteral("history-empty-title"));
    return title ? title->text() : QString();
}

} // namespace

// A store change while the list shows keeps the selected record and the keyboard's place in
// the list by identifier, not by position; a removed selection falls to the next record.
TEST_F(PageFixture, SelectionStaysWithItsRecordAcrossStoreChanges) {
    for (const char *identifier : {"a", "b", "c"})
        scope->add(record(QString::fromLatin1(identifier), local(2026, 6, 10, 10 - (identifier[0] - 'a'))));
    build();
    clickRow(QStringLiteral("b"));
    ASSERT_EQ(list()->selectedRecord(), QStringLiteral("b"));

    scope->add(record(QStringLiteral("new"), local(2026, 6, 10, 14), QStringLiteral("刚说的话")));
    page->historyStoreDidChange();
    EXPECT_EQ(rowIdentifiers(), (QStringList{"new", "a", "b", "c"}));
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("b"));
    EXPECT_EQ(list()->selectedRecord(), QStringLiteral("b"));
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("4 条记录"));
    kittest::key(list(), Qt::Key_Down);
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("c")) << "the keyboard went on from b";

    ASSERT_TRUE(scope->store->deleteRecord(QStringLiteral("c")));
    page->historyStoreDidChange();
    EXPECT_EQ(rowIdentifiers(), (QStringList{"new", "a", "b"}));
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("new")) << "nothing after c: the first row";
    EXPECT_EQ(list()->selectedRecord(), QStringLiteral("new"));
    EXPECT_TRUE(page->state().selectedRecord().has_value());
}

// Typing on searches only what is listed; anything else asks the store again, so a record
// that arrived meanwhile, or one that a shorter query matches, is found.
TEST_F(PageFixture, SearchNarrowsFromTheListedRecordsAndWidensFromTheStore) {
    LXHistoryRecordFields app = fields(QStringLiteral("app"), local(2026, 6, 10, 12), QStringLiteral("你好"));
    app.targetApp = QStringLiteral("Budgeteer");
    scope->add(make(app));
    scope->add(record(QStringLiteral("budget"), local(2026, 6, 10, 11), QStringLiteral("The budget for Q3")));
    scope->add(record(QStringLiteral("bus"), local(2026, 6, 10, 10), QStringLiteral("Take the bus")));
    scope->add(record(QStringLiteral("other"), local(2026, 6, 10, 9), QStringLiteral("会议纪要")));
    build();
    const struct {
        const char *typed;
        QStringList listed;
    } steps[] = {
        {"b", {"app", "budget", "bus"}},  {"bu", {"app", "budget", "bus"}},
        {"bud", {"app", "budget"}},       {"BUDG", {"app", "budget"}},
        {"bu", {"app", "budget", "bus"}}, {"", {"app", "budget", "bus", "other"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.typed);
        page->searchInput()->setText(QString::fromLatin1(step.typed));
        EXPECT_EQ(rowIdentifiers(), step.listed);
        EXPECT_EQ(page->countLabel()->text(), QStringLiteral("%1 条记录").arg(step.listed.size()));
    }

    page->searchInput()->setText(QStringLiteral("bu"));
    const std::optional<LXCCHistoryRowContent> appRow = model()->rowContent(itemOf(QStringLiteral("app")));
    ASSERT_TRUE(appRow);
    EXPECT_EQ(appRow->snippetText, QStringLiteral("App · Budgeteer"));
    EXPECT_EQ(appRow->provenanceLength, 6);
    EXPECT_EQ(appRow->queryText, QStringLiteral("bu"));

    scope->add(record(QStringLiteral("bush"), local(2026, 6, 10, 13), QStringLiteral("Bush walk")));
    page->historyStoreDidChange();
    page->searchInput()->setText(QStringLiteral("bus"));
    EXPECT_EQ(rowIdentifiers(), (QStringList{"bush", "bus"}));
}

// The store reads a long history on its own thread: the page shows the ordinary empty list
// until the load's change notification, then the records.
TEST_F(PageFixture, ShowsTheEmptyStateWhileTheStoreLoadsThenFillsIn) {
    scope->add(record(QStringLiteral("a"), local(2026, 6, 10, 9)));
    scope->add(record(QStringLiteral("b"), local(2026, 6, 9, 9)));
    // The load asks for the time to apply the retention; it waits there until released.
    std::promise<void> gate;
    std::shared_future<void> released = gate.get_future().share();
    LXHistoryStore::Environment environment;
    environment.now = [released] {
        if (QThread::currentThread() != qApp->thread())
            released.wait();
        return now();
    };
    scope->store = std::make_unique<LXHistoryStore>(scope->store->filePath(), platform::Defaults::standard(),
                                                    environment, LXStoreAccess::ReadWrite,
                                                    LXHistoryStore::Loading::InBackground);
    build();
    EXPECT_FALSE(scope->store->isLoaded());
    EXPECT_TRUE(rowIdentifiers().isEmpty());
    EXPECT_EQ(emptyTitle(*page), QStringLiteral("还没有历史记录"));
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("0 条记录"));
    EXPECT_EQ(list()->focusPolicy(), Qt::NoFocus) << "an empty list is no stop for Tab";

    gate.set_value();
    scope->store->waitUntilLoaded();
    page->historyStoreDidChange();
    EXPECT_EQ(rowIdentifiers(), (QStringList{"a", "b"}));
    EXPECT_TRUE(emptyTitle(*page).isEmpty());
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("a"));
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("2 条记录"));
}

// Tab walks the headers, the rows and the hearts that show, then leaves the list; Space on a
// header folds its day, on a heart marks the favourite. The focus border shows only then.
TEST_F(PageFixture, TabWalksHeadersRowsAndShownHeartsAndTheKeysActOnThem) {
    scope->add(record(QStringLiteral("t"), local(2026, 6, 10, 9)));
    scope->add(record(QStringLiteral("e"), local(2026, 5, 1, 9)));
    build();
    QApplication::setActiveWindow(window.get());
    list()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list()->hasFocus());
    const auto at = [&] { return list()->currentIndex().row(); };
    EXPECT_EQ(at(), 0);
    EXPECT_TRUE(list()->showsKeyboardFocus(0, false));

    kittest::key(list(), Qt::Key_Space);
    EXPECT_EQ(rowIdentifiers(), QStringList{"e"}) << "今天 folded";
    EXPECT_EQ(at(), 0) << "the focus stays on its header across the rebuild";
    kittest::key(list(), Qt::Key_Return);
    EXPECT_EQ(rowIdentifiers(), (QStringList{"t", "e"}));
    ASSERT_EQ(page->state().selectedIdentifier, QStringLiteral("e")) << "the fold moved the selection";

    kittest::key(list(), Qt::Key_Tab);
    EXPECT_EQ(at(), itemOf(QStringLiteral("t")));
    kittest::key(list(), Qt::Key_Tab);
    EXPECT_EQ(list()->currentIndex().data(Qt::DisplayRole).toString(), QStringLiteral("昨天"))
        << "the heart of an unselected, unhovered row that is no favourite is skipped";
    for (int i = 0; i < 3; ++i)
        kittest::key(list(), Qt::Key_Tab);
    EXPECT_EQ(at(), itemOf(QStringLiteral("e")));
    kittest::key(list(), Qt::Key_Tab);
    EXPECT_TRUE(list()->showsKeyboardFocus(itemOf(QStringLiteral("e")), true)) << "the selected row's heart";
    kittest::key(list(), Qt::Key_Space);
    EXPECT_TRUE(page->state().isFavorite(QStringLiteral("e")));
    kittest::key(list(), Qt::Key_Backtab);
    EXPECT_TRUE(list()->showsKeyboardFocus(itemOf(QStringLiteral("e")), false));

    // A click gives the focus without the border.
    clickRow(QStringLiteral("t"));
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("t"));
    EXPECT_TRUE(list()->hasFocus());
    EXPECT_FALSE(list()->showsKeyboardFocus(itemOf(QStringLiteral("t")), false));

    clickRow(QStringLiteral("e"));
    kittest::key(list(), Qt::Key_Tab);
    kittest::key(list(), Qt::Key_Tab);
    EXPECT_FALSE(list()->hasFocus()) << "past the last heart the focus leaves the list";
}

TEST_F(PageFixture, EachItemReadsOutItsTextAndTheSelection) {
    LXHistoryRecordFields failed =
        fields(QStringLiteral("f"), local(2026, 6, 10, 9, 5), QString(), QString());
    failed.status = LXHistoryStatusFailed;
    scope->add(make(failed));
    scope->add(record(QStringLiteral("ok"), local(2026, 6, 10, 8, 30), QStringLiteral("好的，收到。")));
    build();
    page->favoriteToggled(QStringLiteral("ok"));

    QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(list());
    ASSERT_NE(listInterface, nullptr);
    const struct {
        QString name;
        QString description;
        bool selected;
    } expected[] = {
        {QStringLiteral("历史记录分组：今天"), QStringLiteral("点击收起今天的历史记录"), false},
        {QStringLiteral("09:05，未收藏，需要注意，无文本"), QString(), true},
        {QStringLiteral("08:30，已收藏，好的，收到。"), QString(), false},
    };
    ASSERT_EQ(listInterface->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface *item = listInterface->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(QAccessible::Name), expected[i].name);
        EXPECT_EQ(item->text(QAccessible::Description), expected[i].description);
        EXPECT_EQ(bool(item->state().selected), expected[i].selected);
    }

    // Their select action chooses the record as a click does; unselecting keeps it.
    QAccessibleActionInterface *ok = listInterface->child(2)->actionInterface();
    ASSERT_NE(ok, nullptr);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ok->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("ok"));
        EXPECT_EQ(list()->selectedRecord(), QStringLiteral("ok"));
        EXPECT_FALSE(listInterface->child(1)->state().selected);
    }
}

// The pointer's heart goes when the list scrolls from under it or the pointer leaves; a click
// does not scroll; the wheel over the list is the column's.
TEST_F(PageFixture, HoverHeartAndWheelFollowThePointer) {
    for (int i = 0; i < 12; ++i)
        scope->add(record(QStringLiteral("r%1").arg(i), local(2026, 6, 10, 14).addSecs(-600 * i)));
    build();
    QScrollBar *scroller = views.list->verticalScrollBar();
    ASSERT_GT(scroller->maximum(), 0);
    const int item = itemOf(QStringLiteral("r2"));
    kittest::move(list()->viewport(), rowRect(QStringLiteral("r2")).center());
    EXPECT_TRUE(list()->showsFavorite(item));
    scroller->setValue(20);
    EXPECT_FALSE(list()->showsFavorite(item));
    kittest::move(list()->viewport(), rowRect(QStringLiteral("r2")).center());
    EXPECT_TRUE(list()->showsFavorite(item));
    kittest::leave(list()->viewport());
    EXPECT_FALSE(list()->showsFavorite(item));

    // A click on a row shows that row where it is: the list does not jump to the selection.
    QApplication::setActiveWindow(window.get());
    scroller->setValue(200);
    clickRow(QStringLiteral("r5"));
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("r5"));
    EXPECT_EQ(scroller->value(), 200);

    // Qt hands a wheel event the list leaves to its parents, up to the column's scroll view.
    const QPointF centre = rowRect(QStringLiteral("r1")).center();
    QWheelEvent wheel(centre, list()->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list()->viewport(), &wheel);
    EXPECT_FALSE(wheel.isAccepted());
}

// The column scrolls to the row the arrows move to, and to the first header when Tab enters; a
// click at the end of the list leaves it where it is.
TEST_F(PageFixture, TheKeyboardBringsItsPlaceIntoView) {
    for (int i = 0; i < 12; ++i)
        scope->add(record(QStringLiteral("r%1").arg(i), local(2026, 6, 10, 14).addSecs(-600 * i)));
    build();
    QApplication::setActiveWindow(window.get());
    QScrollBar *scroller = views.list->verticalScrollBar();
    for (int i = 0; i < 11; ++i)
        kittest::key(list(), Qt::Key_Down);
    ASSERT_EQ(page->state().selectedIdentifier, QStringLiteral("r11"));
    const QRect last = rowRect(QStringLiteral("r11"));
    EXPECT_GE(last.top(), scroller->value());
    EXPECT_LE(last.bottom(), scroller->value() + views.list->viewport()->height());
    // Choosing a row lays the window out again; the column stays where it was.
    const int bottom = scroller->value();
    clickRow(QStringLiteral("r10"));
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("r10"));
    EXPECT_EQ(scroller->value(), bottom);

    page->searchInput()->activeField()->setFocus();
    list()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(scroller->value(), 0);
}
