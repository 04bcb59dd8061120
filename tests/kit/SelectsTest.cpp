/*
 * Exercises the selection widgets: a plain option picker, integer parsing and the stepper that
 * commits typed numbers, and the model picker with its validation, add and delete flows and its
 * menu. Setters are expected to stay silent, while user-driven changes call the installed
 * handlers, which tests record as strings or counts. The model tests use ModelSelectFixture, whose
 * shown, active window is what the add panel and delete alert attach to, and whose handlers log
 * list changes and selections in the order they happen.
 */
#include "KitTestSupport.h"

#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCCustomEntryPanel.h"
#include "kit/LXCCHoverButton.h"
#include "kit/LXCCIntegerStepperView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCModelSelectView.h"
#include "kit/LXCCPopupButton.h"
#include "kit/LXCCSelectView.h"
#include "kit/LXCCTextFields.h"
#include "kit/LXCCTransparentButton.h"

#include <QApplication>
#include <QMenu>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace {

// Reads back every item of the popup button in order, giving the options as actually shown.
QStringList itemsOf(const LXCCSelectView &select) {
    QStringList items;
    for (int i = 0; i < select.popupButton()->count(); ++i)
        items << select.popupButton()->itemText(i);
    return items;
}

TEST(SelectView, OptionListIsDeduplicatedAndNeverEmpty) {
    const QString A = QStringLiteral("7 天"), B = QStringLiteral("30 天"), C = QStringLiteral("永久");
    // Options lose empty strings and later duplicates; an empty value selects the first option, a
    // value missing from the list is appended, and an empty list shows the placeholder, whose
    // text() reads as empty unless the placeholder is a real option.
    const struct {
        const char *name;
        QStringList options;
        QString text;
        QStringList items;
        QString selected, value;
    } cases[] = {
        {"duplicates and empties dropped, empty value takes the first", {A, "", B, A}, "", {A, B}, A, A},
        {"a value outside the options is appended", {A, B}, C, {A, B, C}, C, C},
        {"nothing to offer shows the placeholder, which is no value", {}, "", {"—"}, "—", ""},
        {"an owner's stored placeholder is no value either", {}, "—", {"—"}, "—", ""},
        {"a real option spelt like the placeholder stays a value", {"—", A}, "", {"—", A}, "—", "—"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LXCCSelectView select;
        select.resize(160, 31);
        // The text is set before the options, so each case shows how setOptions reconciles an
        // existing value with the new list.
        select.setText(c.text);
        select.setOptions(c.options);
        EXPECT_EQ(itemsOf(select), c.items);
        EXPECT_EQ(select.popupButton()->currentText(), c.selected);
        EXPECT_EQ(select.text(), c.value);
    }
}

TEST(SelectView, PickingReportsTheValueAndThePlaceholderAsEmpty) {
    LXCCSelectView select;
    select.resize(160, 31);
    QStringList reported;
    select.setSelectionHandler([&](const QString &text) { reported << text; });
    select.setOptions({QStringLiteral("A"), QStringLiteral("B")});
    select.setText(QStringLiteral("A"));
    // Neither setOptions nor setText calls the handler.
    EXPECT_TRUE(reported.isEmpty()) << "setters never report";
    // Setting the index alone does not report; only the emitted activated signal runs the handler,
    // which reports B.
    select.popupButton()->setCurrentIndex(1);
    emit select.popupButton()->activated(1);
    EXPECT_EQ(select.text(), QStringLiteral("B"));

    // With no options the popup holds only the placeholder, so activating index 0 reports an empty
    // string, not the placeholder text.
    select.setOptions({});
    select.setText(QString());
    emit select.popupButton()->activated(0);
    EXPECT_EQ(reported, (QStringList{QStringLiteral("B"), QString()}));
    EXPECT_EQ(select.text(), QString());
}

// Accepts an optional + or − sign followed by digits, with surrounding whitespace including
// newlines and tabs. Inner spaces, trailing letters, a lone sign or blank text give no value, and
// out-of-range numbers saturate to the qint64 limits.
TEST(IntegerParsing, SignDigitsAndSurroundingSpaceOnly) {
    const struct {
        const char *text;
        std::optional<qint64> value;
    } cases[] = {
        {" 42 ", 42},
        {"\n-3\t", -3},
        {"+7", 7},
        {"12abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"4 2", std::nullopt},
        {"99999999999999999999", std::numeric_limits<qint64>::max()},
        {"-99999999999999999999", std::numeric_limits<qint64>::min()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LXCCParseInteger(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(IntegerStepper, CommitClampsAndReportsOnlyRealChanges) {
    const struct {
        const char *typed;
        qint64 stored;
        std::optional<qint64> reported;
    } cases[] = {
        {" 42 ", 42, 42},          {"12abc", 10, std::nullopt}, {"", 10, std::nullopt},
        {"abc", 10, std::nullopt}, {"9999", 5000, 5000},        {"-3", 1, 1},
        {"10", 10, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        LXCCIntegerStepperView stepper;
        stepper.resize(157, 31);
        // Every case starts from 10; the cases show the accepted range runs from 1 to 5000, since
        // 9999 stores 5000 and −3 stores 1.
        stepper.setValue(10);
        std::optional<qint64> reported;
        int calls = 0;
        stepper.setValueChangedHandler([&](qint64 value) {
            reported = value;
            ++calls;
        });
        stepper.textField()->setText(QString::fromUtf8(c.typed));
        stepper.commitTextField();
        // After a commit the field shows the stored number in every case, so rejected text such as
        // 12abc is replaced by 10 and not reported.
        EXPECT_EQ(stepper.value(), c.stored);
        EXPECT_EQ(stepper.textField()->text(), QString::number(c.stored));
        // A report happens only when the stored value changes; typing the current 10 again reports
        // nothing.
        EXPECT_EQ(reported, c.reported);
        EXPECT_LE(calls, 1);
    }
}

TEST(IntegerStepper, BoundsAndArrowsNeverReportWithoutAChange) {
    LXCCIntegerStepperView stepper;
    stepper.resize(157, 31);
    int calls = 0;
    stepper.setValueChangedHandler([&](qint64) { ++calls; });
    stepper.setValue(50);
    // Lowering the maximum below the current 50 clamps the value to 20 and updates the field
    // without calling the handler.
    stepper.setMaximumValue(20);
    EXPECT_EQ(stepper.value(), 20);
    EXPECT_EQ(stepper.textField()->text(), QStringLiteral("20"));
    EXPECT_EQ(calls, 0);

    // y 5 is in the upper half of the stepper, the increment arrow, which stops at the maximum
    // instead of wrapping.
    kittest::click(stepper.stepper(), {10, 5});
    EXPECT_EQ(stepper.value(), 20) << "no wrapping at the maximum";
    EXPECT_EQ(calls, 0);
    // y 22 is in the lower half: decrementing to 19 is a real change and reports once.
    kittest::click(stepper.stepper(), {10, 22});
    EXPECT_EQ(stepper.value(), 19);
    EXPECT_EQ(calls, 1);
}

// A window the model select's sheets and confirmations attach to.
struct ModelSelectFixture {
    ModelSelectFixture() {
        window.resize(600, 400);
        window.show();
        // Showing and activating the window gives the add panel and delete alert a window to
        // attach to; without one, deletion returns no alert, as a later test shows.
        QApplication::setActiveWindow(&window);
        select = new LXCCModelSelectView(&window);
        select->setGeometry(20, 20, 300, 31);
        select->show();
        // Both handlers append to the same list, so tests can check the order of list changes and
        // selections.
        select->setSelectionHandler([this](const QString &name) { events << "select:" + name; });
        select->setCustomModelsChangedHandler(
            [this](const QStringList &list) { events << "list:" + list.join(QLatin1Char(',')); });
    }
    QWidget window;
    LXCCModelSelectView *select = nullptr;
    QStringList events;
};

// Checks run in a fixed order: a duplicate, compared without case against every taken name, wins
// over length and reserved-label errors; then blank names and names over 200 characters are
// refused; then reserved labels are refused with the model noun but accepted with the channel
// noun.
TEST(ModelSelectValidation, DuplicatesFirstThenLengthAndReservedLabels) {
    const QString longName(200, QLatin1Char('m'));
    const QString tooLong(201, QLatin1Char('m'));
    const struct {
        const char *name;
        QString noun, entered;
        QStringList taken;
        QString message;
    } cases[] = {
        {"same as a built-in but for case", "模型", "GPT-4O", {"gpt-4o"}, "这个模型已经在列表中。"},
        {"duplicate before length", "模型", tooLong, {tooLong}, "这个模型已经在列表中。"},
        {"duplicate before reserved", "模型", "自定义", {"自定义"}, "这个模型已经在列表中。"},
        {"200 characters", "模型", longName, {}, ""},
        {"201 characters", "模型", tooLong, {}, "请输入 1–200 个字符的有效模型名称。"},
        {"white space only", "模型", "  \n ", {}, "请输入 1–200 个字符的有效模型名称。"},
        {"reserved label with spaces",
         "模型",
         " 添加自定义模型… ",
         {},
         "请输入 1–200 个字符的有效模型名称。"},
        {"reserved label is a fine channel", "渠道", "添加自定义模型…", {}, ""},
        {"channel named like a hidden alias",
         "渠道",
         "火山豆包",
         {"火山引擎", "火山豆包"},
         "这个渠道已经在列表中。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The noun selects the message texts and decides whether a reserved label is refused.
        EXPECT_EQ(LXCCValidateCustomModelName(c.entered, c.taken, LXCCModelSelectTextsForNoun(c.noun)),
                  c.message);
    }
}

// Hidden models count as taken, so entering one shows the duplicate message in the panel and
// stores nothing.
TEST(ModelSelect, AddingChecksHiddenNamesAndStoresTheTrimmedName) {
    ModelSelectFixture f;
    f.select->setCustomItemNoun(QStringLiteral("渠道"));
    f.select->setBuiltInModels({QStringLiteral("通义千问"), QStringLiteral("火山引擎")});
    f.select->setHiddenModels({QStringLiteral("阿里千问"), QStringLiteral("火山豆包")});
    // The panel is returned so the test can drive it directly; its title uses the channel noun set
    // above.
    LXCCCustomEntryPanel *panel = f.select->promptAddCustomModel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->messageLabel()->text(), QStringLiteral("添加自定义渠道"));
    panel->entryField()->setText(QStringLiteral("阿里千问"));
    panel->saveEntry();
    EXPECT_TRUE(panel->showingValidationError());
    EXPECT_EQ(panel->informationLabel()->text(), QStringLiteral("这个渠道已经在列表中。"));
    EXPECT_TRUE(f.select->customModels().isEmpty());

    // The name is trimmed before it is stored and selected, and the list change is reported before
    // the selection.
    panel->entryField()->setText(QStringLiteral("  My Voice Service "));
    panel->saveEntry();
    EXPECT_EQ(f.select->customModels(), QStringList{QStringLiteral("My Voice Service")});
    EXPECT_EQ(f.select->text(), QStringLiteral("My Voice Service"));
    EXPECT_EQ(f.events, (QStringList{QStringLiteral("list:My Voice Service"),
                                     QStringLiteral("select:My Voice Service")}));
}

// After confirming, the replacement is the first built-in model, else the first remaining custom
// one, else empty; the selection is reported before the shortened list.
TEST(ModelSelect, DeletingTheCurrentEntryChoosesAReplacement) {
    const struct {
        const char *name;
        QStringList builtIn, custom;
        QString current, deleted, replacement;
    } cases[] = {
        {"first built-in", {"qwen-max", "qwen-plus"}, {"mine", "other"}, "mine", "mine", "qwen-max"},
        {"first remaining custom", {}, {"mine", "other"}, "mine", "mine", "other"},
        {"nothing left", {}, {"mine"}, "mine", "mine", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ModelSelectFixture f;
        f.select->setBuiltInModels(c.builtIn);
        f.select->setCustomModels(c.custom);
        f.select->setText(c.current);
        // The confirmation alert is returned and nothing changes until one of its buttons is
        // clicked.
        LXCCAlert *alert = f.select->deleteCustomModel(c.deleted);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->messageText(), QStringLiteral("移除自定义模型？"));
        EXPECT_EQ(alert->informativeText(),
                  QStringLiteral("“%1”将从当前模型列表中移除。需要时可以重新添加。").arg(c.deleted));
        // The first button confirms the removal.
        alert->buttons()[0]->click();
        EXPECT_EQ(f.select->text(), c.replacement);
        QStringList remaining = c.custom;
        remaining.removeOne(c.deleted);
        EXPECT_EQ(f.events,
                  (QStringList{"select:" + c.replacement, "list:" + remaining.join(QLatin1Char(','))}));
    }
}

TEST(ModelSelect, DeletionNeedsAWindowAndTheFirstButton) {
    ModelSelectFixture f;
    f.select->setCustomModels({QStringLiteral("mine")});
    LXCCAlert *alert = f.select->deleteCustomModel(QStringLiteral("mine"));
    ASSERT_NE(alert, nullptr);
    // The second button cancels, leaving the custom list as it was.
    alert->buttons()[1]->click();
    EXPECT_EQ(f.select->customModels(), QStringList{QStringLiteral("mine")});

    // A view never placed in a window gets no alert and keeps its custom models.
    LXCCModelSelectView alone;
    alone.setCustomModels({QStringLiteral("mine")});
    EXPECT_EQ(alone.deleteCustomModel(QStringLiteral("mine")), nullptr);
    EXPECT_EQ(alone.customModels(), QStringList{QStringLiteral("mine")});
}

TEST(ModelSelect, MenuHasCheckedBuiltInsRowsAndTheAddEntry) {
    const struct {
        const char *noun;
        const char *addTitle;
    } forms[] = {{"模型", "添加自定义模型"}, {"渠道", "添加自定义渠道"}, {"", "添加自定义模型"}};
    for (const auto &form : forms) {
        SCOPED_TRACE(form.noun);
        LXCCModelSelectView select;
        select.resize(260, 31);
        select.setCustomItemNoun(QString::fromUtf8(form.noun));
        select.setBuiltInModels({QStringLiteral("a"), QStringLiteral("b")});
        select.setCustomModels({QStringLiteral("c")});
        select.setText(QStringLiteral("b"));
        // The menu holds the built-ins as checkable actions with the current one checked, a
        // separator, one row widget per custom model, another separator and the add entry: six
        // actions for two built-ins and one custom model.
        const QList<QAction *> items = select.modelMenu()->actions();
        ASSERT_EQ(items.size(), 6);
        EXPECT_FALSE(items[0]->isChecked());
        EXPECT_TRUE(items[1]->isChecked());
        EXPECT_TRUE(items[2]->isSeparator());
        auto *row =
            qobject_cast<LXCCModelMenuRowView *>(qobject_cast<QWidgetAction *>(items[3])->defaultWidget());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->model(), QStringLiteral("c"));
        EXPECT_FALSE(row->selectedModel());
        // The row is 300 wide although the view is 260.
        EXPECT_EQ(row->width(), 300);
        EXPECT_TRUE(items[4]->isSeparator());
        // The add entry's title follows the noun, and an empty noun falls back to the model
        // wording.
        EXPECT_EQ(items[5]->text(), QString::fromUtf8(form.addTitle));
    }
}

TEST(ModelSelect, DirectEntryLeavesOnlyTheArrowToTheMenu) {
    LXCCModelSelectView select;
    select.resize(300, 31);
    select.show();
    // Without direct entry the menu button covers the whole view and the field is read-only;
    // direct entry shrinks the button to the 42-wide arrow at the right edge, at 300 − 42 = 258.
    EXPECT_EQ(select.menuButton()->geometry(), QRect(0, 0, 300, 31));
    EXPECT_TRUE(select.textField()->isReadOnly());
    select.setAllowsDirectEntry(true);
    EXPECT_EQ(select.menuButton()->geometry(), QRect(258, 0, 42, 31));
    EXPECT_FALSE(select.textField()->isReadOnly());

    QStringList reported;
    select.setSelectionHandler([&](const QString &name) { reported << name; });
    select.textField()->setText(QStringLiteral(" typed "));
    // A finished edit reports the text exactly as typed, spaces included, while selectModel
    // ignores a blank name.
    emit select.textField()->editingFinished();
    EXPECT_EQ(reported, QStringList{QStringLiteral(" typed ")}) << "typed values are reported as typed";
    select.selectModel(QStringLiteral("   "));
    EXPECT_EQ(reported.size(), 1) << "a blank choice is ignored";
}

TEST(ModelSelect, OpeningTheMenuWhileTypingReportsTheTypedValueFirst) {
    ModelSelectFixture f;
    f.select->setAllowsDirectEntry(true);
    f.select->setBuiltInModels({QStringLiteral("qwen-max"), QStringLiteral("qwen-plus")});
    f.select->textField()->setFocus();
    f.select->textField()->insert(QStringLiteral("qwen-plus"));
    // Opening the menu first reports the text typed so far, so the menu already checks the
    // matching built-in at index 1.
    f.select->showModelMenu();
    EXPECT_EQ(f.events, QStringList{QStringLiteral("select:qwen-plus")});
    EXPECT_TRUE(f.select->modelMenu()->isVisible());
    EXPECT_TRUE(f.select->modelMenu()->actions()[1]->isChecked());
    // Closes the popup before the fixture's window is destroyed.
    f.select->modelMenu()->close();
}

TEST(ModelSelect, RowChoiceClosesTheMenuAndSelectsOnTheNextTurn) {
    ModelSelectFixture f;
    f.select->setCustomModels({QStringLiteral("mine")});
    f.select->showModelMenu();
    QMenu *menu = f.select->modelMenu();
    auto *row = qobject_cast<LXCCModelMenuRowView *>(
        qobject_cast<QWidgetAction *>(menu->actions()[0])->defaultWidget());
    ASSERT_NE(row, nullptr);
    // Clicking a row closes the menu at once but defers the selection, so nothing is reported
    // until the event loop runs again.
    kittest::click(row, {20, 10});
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(f.events.isEmpty()) << "nothing changes while the menu is still tracking";
    // Processing pending events lets the deferred selection run.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.events, QStringList{QStringLiteral("select:mine")});
    EXPECT_EQ(f.select->text(), QStringLiteral("mine"));
}

// Reserved labels match only after trimming and only exactly: three ASCII dots differ from the
// ellipsis character, and an added suffix is not reserved.
TEST(ModelNameIsReserved, TrimmedExactLabels) {
    EXPECT_TRUE(LXCCModelNameIsReserved(QStringLiteral(" 添加模型… ")));
    EXPECT_TRUE(LXCCModelNameIsReserved(QStringLiteral("自定义")));
    EXPECT_FALSE(LXCCModelNameIsReserved(QStringLiteral("添加模型...")));
    EXPECT_FALSE(LXCCModelNameIsReserved(QStringLiteral("自定义1")));
}

} // namespace
