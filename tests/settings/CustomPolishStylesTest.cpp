/*
 * Exercises the custom polish style store in the shared defaults: cleaning a stored list, writing
 * the cleaned list back on read, turning the older single prompt into a style, selecting presets
 * and styles, saving, deleting, and a reader racing saves. Tests write raw keys through
 * platform::Defaults::standard() and then read them through the LX functions, so both sides see
 * one store. NotificationRecorder collects the style-changed and settings-changed posts in order.
 * With it, tests check that each real change posts exactly the pair in kOnePost and that rejected
 * or no-op calls post nothing.
 */
#include "settings/LXCustomPolishStyles.h"

#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/Queues.h"
#include "settings/LXPolishPrompts.h"

#include <QObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Every test reads and writes this one store, the same one the functions under test read.
platform::Defaults &defaults() {
    return platform::Defaults::standard();
}

// Builds a record with exactly the four keys the cleaner keeps. Values are QVariant so tests can
// store wrong types, such as a number as the prompt or a string as the examples.
QVariantMap style(const QVariant &id, const QVariant &name, const QVariant &prompt,
                  const QVariant &examples = QVariantList()) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("prompt"), prompt},
            {QStringLiteral("examples"), examples}};
}

// An example record as the cleaner expects it: a raw text and the output expected for it.
QVariantMap example(const QString &raw, const QString &expected) {
    return {{QStringLiteral("rawText"), raw}, {QStringLiteral("expectedOutput"), expected}};
}

// A non-map entry maps to an empty id here, so an order check also catches stray entries that
// survive cleaning.
QStringList ids(const QVariantList &styles) {
    QStringList list;
    for (const QVariant &s : styles)
        list.append(s.toMap().value(QStringLiteral("id")).toString());
    return list;
}

// Records the notifications of the style subsystem, in order.
class NotificationRecorder {
public:
    // owner_ is passed as the owner of both observations, and names grows in the order the posts
    // arrive.
    NotificationRecorder() {
        for (const QString &name : {LXPolishStyleDidChangeNotification, LXSettingsChangedNotification})
            platform::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, &owner_, [this](const platform::Notification &n) { names.append(n.name); });
    }
    QStringList names;

private:
    QObject owner_;
};

// The pair one change is expected to post, style notification first. These literals must equal the
// values of the two constants the recorder observes, or every order check fails.
const QStringList kOnePost = {QStringLiteral("BrindlecovePolishStyleDidChange"),
                              QStringLiteral("BrindlecoveSettingsChanged")};

} // namespace

TEST(CustomPolishStyles, CleaningKeepsValidUniqueStylesWithTheirFourKeys) {
    const QVariantList stored = {
        style(QStringLiteral(" a "), QStringLiteral(" 第一 "), QStringLiteral("  提示  "),
              QVariantList{example(QStringLiteral(" r "), QStringLiteral(" e ")),
                           example(QStringLiteral("r"), QStringLiteral(" ")), QStringLiteral("x")}),
        style(QStringLiteral("a"), QStringLiteral("重复"), QStringLiteral("p")),
        style(QStringLiteral("  "), QStringLiteral("无 id"), QStringLiteral("p")),
        style(QStringLiteral("b"), QStringLiteral(" "), QStringLiteral("p")),
        style(QStringLiteral("c"), QStringLiteral("空提示"), QStringLiteral("")),
        style(QStringLiteral("d"), QStringLiteral("提示不是文本"), 5),
        QStringLiteral("not a style"),
        style(QStringLiteral("e"), QStringLiteral("第二"), QStringLiteral("p"), QStringLiteral("not a list")),
    };
    QVariantMap withExtra = style(QStringLiteral("f"), QStringLiteral("第三"), QStringLiteral("p"));
    withExtra.insert(QStringLiteral("color"), QStringLiteral("red"));
    QVariantList all = stored;
    all.append(withExtra);

    const QVariantList cleaned = LXSanitizedCustomPolishStyles(all);
    // Of the ten entries only a, e and f survive. The second "a" repeats the trimmed first id. The
    // others have a blank id, a blank name, an empty prompt, a non-string prompt, or are not maps
    // at all.
    ASSERT_EQ(ids(cleaned), (QStringList{"a", "e", "f"}));
    // Id and name are trimmed but the prompt keeps its spaces. Example texts are trimmed, and an
    // example whose expected output is blank, or which is not a map, is dropped.
    EXPECT_EQ(cleaned[0].toMap(),
              style(QStringLiteral("a"), QStringLiteral("第一"), QStringLiteral("  提示  "),
                    QVariantList{example(QStringLiteral("r"), QStringLiteral("e"))}));
    // Examples that are not a list become an empty list; the style itself is kept.
    EXPECT_EQ(cleaned[1].toMap().value(QStringLiteral("examples")).toList(), QVariantList());
    // The extra "color" key is dropped. QVariantMap returns its keys sorted, hence this order.
    EXPECT_EQ(cleaned[2].toMap().keys(), (QStringList{"examples", "id", "name", "prompt"}));
    // Input that is not a list at all gives an empty result.
    EXPECT_TRUE(LXSanitizedCustomPolishStyles(QStringLiteral("text")).isEmpty());
}

TEST(CustomPolishStyles, ReadingWritesTheCleanListBackOnce) {
    defaults().set(LXCustomPolishStylesKey,
                   QVariantList{style(QStringLiteral("a"), QStringLiteral("一"), QStringLiteral("p")),
                                style(QStringLiteral("a"), QStringLiteral("二"), QStringLiteral("p"))});
    // Counts only change posts for the styles key, so other keys written during the reads do not
    // affect the count.
    int writes = 0;
    QObject owner;
    platform::NotificationCenter::defaultCenter().addObserver(
        platform::Defaults::didChangeNotification(), nullptr, &owner, [&](const platform::Notification &n) {
            if (n.userInfo.value(QStringLiteral("key")) == LXCustomPolishStylesKey)
                ++writes;
        });
    // The first read drops the duplicate "a" and stores the cleaned list. The second read finds it
    // already clean and writes nothing, so writes stays 1.
    EXPECT_EQ(ids(LXCustomPolishStyles()), QStringList{"a"});
    EXPECT_EQ(ids(LXCustomPolishStyles()), QStringList{"a"});
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(ids(defaults().list(LXCustomPolishStylesKey).value()), QStringList{"a"});

    // A stored value that is not a list reads as empty and is replaced by an empty list.
    defaults().set(LXCustomPolishStylesKey, QStringLiteral("damaged"));
    EXPECT_TRUE(LXCustomPolishStyles().isEmpty());
    EXPECT_EQ(defaults().list(LXCustomPolishStylesKey), std::optional<QVariantList>(QVariantList()));
}

TEST(CustomPolishStyles, TheOlderSinglePromptBecomesAStyleOnlyAtTheCustomLevel) {
    defaults().set(QStringLiteral("customPolishPrompt"), QStringLiteral("  旧的提示  "));
    defaults().set(QStringLiteral("polishLevel"), 1);
    // At level 1 the old prompt is not migrated, and the styles key stays unset.
    EXPECT_TRUE(LXCustomPolishStyles().isEmpty());
    EXPECT_FALSE(defaults().hasStoredValue(LXCustomPolishStylesKey));

    // The recorder starts before the level change, so it also covers that write and the migration
    // below.
    NotificationRecorder recorder;
    defaults().set(QStringLiteral("polishLevel"), 11);
    const QVariantList styles = LXCustomPolishStyles();
    ASSERT_EQ(styles.size(), 1);
    const QVariantMap migrated = styles[0].toMap();
    // The migrated style gets a fixed name and the old prompt untrimmed.
    EXPECT_EQ(migrated.value(QStringLiteral("name")), QStringLiteral("我的自定义风格"));
    EXPECT_EQ(migrated.value(QStringLiteral("prompt")), QStringLiteral("  旧的提示  "));
    const QString id = migrated.value(QStringLiteral("id")).toString();
    // The generated id has the lowercase hex 8-4-4-4-12 layout.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"))
                    .match(id)
                    .hasMatch());
    EXPECT_EQ(LXSelectedCustomPolishStyleIdentifier(), id);
    EXPECT_EQ(LXCurrentPolishStyleTitle(), QStringLiteral("我的自定义风格"));
    // The migrated list is stored, so a second read finds one style and migrates nothing more.
    EXPECT_EQ(ids(LXCustomPolishStyles()), QStringList{id}); // not migrated twice
    // Neither the level write nor the migration posts the style or settings notification.
    EXPECT_TRUE(recorder.names.isEmpty());
}

TEST(CustomPolishStyles, SelectingPresetsAndStyles) {
    NotificationRecorder recorder;
    // An empty id makes the save create a style with a generated id; the name is trimmed.
    const QString id =
        LXUpsertCustomPolishStyleWithExamples(QString(), QStringLiteral("  诗意 "), QStringLiteral("写成诗"))
            ->value(QStringLiteral("id"))
            .toString();
    EXPECT_EQ(recorder.names, kOnePost);
    // Saving a new style switches the level to 11 and selects that style.
    EXPECT_EQ(defaults().integer(QStringLiteral("polishLevel")), 11);
    EXPECT_EQ(LXCurrentPolishStyleTitle(), QStringLiteral("诗意"));
    EXPECT_EQ(LXSelectedCustomPolishPrompt(), QStringLiteral("写成诗"));

    struct Row {
        qint64 level;
        qint64 stored;
    };
    // Levels are held to 1 through 3: 0 and -4 store 1, 2 stays 2, and 7 stores 3.
    for (const Row &row : {Row{0, 1}, Row{-4, 1}, Row{2, 2}, Row{7, 3}}) {
        SCOPED_TRACE(row.level);
        LXSelectPresetPolishStyle(row.level);
        EXPECT_EQ(defaults().integer(QStringLiteral("polishLevel")), row.stored);
        // Choosing a preset removes the stored selected-style id.
        EXPECT_FALSE(defaults().hasStoredValue(LXSelectedCustomPolishStyleIDKey));
    }
    EXPECT_EQ(LXCurrentPolishStyleTitle(), QStringLiteral("风格3 · 结构"));
    // The last custom prompt stays stored after a preset is chosen.
    EXPECT_EQ(defaults().string(QStringLiteral("customPolishPrompt")), QStringLiteral("写成诗"));

    recorder.names.clear();
    // Ids must match exactly: an uppercased id, a leading space or an unknown id selects nothing
    // and posts nothing, and the level stays at preset 3.
    for (const QString &near : {id.toUpper(), QStringLiteral(" ") + id, QStringLiteral("missing")})
        LXSelectCustomPolishStyle(near);
    EXPECT_TRUE(recorder.names.isEmpty());
    EXPECT_EQ(defaults().integer(QStringLiteral("polishLevel")), 3);

    LXSelectCustomPolishStyle(id);
    EXPECT_EQ(recorder.names, kOnePost);
    EXPECT_EQ(LXSelectedCustomPolishStyleIdentifier(), id);
}

TEST(CustomPolishStyles, SavingReplacesInPlaceAndKeepsOrOverwritesExamples) {
    const QVariantList examples = {example(QStringLiteral("原"), QStringLiteral("改")),
                                   example(QStringLiteral("一边空"), QStringLiteral(" "))};
    LXUpsertCustomPolishStyleWithExamples(QStringLiteral("first"), QStringLiteral("一"), QStringLiteral("p1"),
                                          examples);
    LXUpsertCustomPolishStyleWithExamples(QStringLiteral("second"), QStringLiteral("二"),
                                          QStringLiteral("p2"));
    // "second", saved last, has no examples. The result is empty because a save selects the saved
    // style.
    EXPECT_EQ(LXSelectedCustomPolishExamples(), QVariantList());

    // " first " is trimmed and replaces the existing "first"; this variant takes no examples.
    const std::optional<QVariantMap> record =
        LXUpsertCustomPolishStyle(QStringLiteral(" first "), QStringLiteral("一改"), QStringLiteral("p1 改"));
    ASSERT_TRUE(record);
    // The returned record has no examples key.
    EXPECT_EQ(record->keys(), (QStringList{"id", "name", "prompt"}));
    // The order is unchanged: the style is replaced in place, not moved to the end.
    EXPECT_EQ(ids(LXCustomPolishStyles()), (QStringList{"first", "second"}));
    const QVariantList kept = {example(QStringLiteral("原"), QStringLiteral("改"))};
    // The stored examples survive the save without examples. The one with a blank expected output
    // was already dropped when it was first saved.
    EXPECT_EQ(LXSelectedCustomPolishExamples(), kept);
    EXPECT_EQ(LXSelectedCustomPolishStyleIdentifier(), QStringLiteral("first"));
    EXPECT_EQ(LXCurrentPolishStyleTitle(), QStringLiteral("一改"));

    // Passing an explicit empty list through the examples variant clears the stored examples.
    LXUpsertCustomPolishStyleWithExamples(QStringLiteral("first"), QStringLiteral("一改"),
                                          QStringLiteral("p1"), QVariantList());
    EXPECT_EQ(LXSelectedCustomPolishExamples(), QVariantList());
}

// Every read drops a style without a name or prompt, so such a save must not happen at
// all: not as a new style, and above all not over an existing one.
TEST(CustomPolishStyles, AStyleWithoutANameOrPromptIsNotSaved) {
    struct Case {
        const char *name;
        QString id;
        QString styleName;
        QString prompt;
    };
    const Case cases[] = {
        {"new style, blank name", QString(), QStringLiteral("  "), QStringLiteral("p")},
        {"existing style, blank name", QStringLiteral("keep"), QStringLiteral(" \t"), QStringLiteral("p2")},
        {"existing style, empty prompt", QStringLiteral("keep"), QStringLiteral("留"), QString()},
        {"other style, missing name", QStringLiteral("other"), QString(), QStringLiteral("p")},
    };
    LXUpsertCustomPolishStyleWithExamples(QStringLiteral("keep"), QStringLiteral("留"), QStringLiteral("p"),
                                          QVariantList{example(QStringLiteral("a"), QStringLiteral("b"))});
    // The raw stored value is kept so each rejected call can be checked to leave it exactly as it
    // was.
    const QVariant stored = defaults().object(LXCustomPolishStylesKey);
    for (const Case &c : cases) {
        // A fresh recorder per case, so each case's own posts are checked.
        NotificationRecorder recorder;
        // Both save variants refuse the case and return no record.
        EXPECT_FALSE(LXUpsertCustomPolishStyleWithExamples(c.id, c.styleName, c.prompt)) << c.name;
        EXPECT_FALSE(LXUpsertCustomPolishStyle(c.id, c.styleName, c.prompt)) << c.name;
        EXPECT_EQ(defaults().object(LXCustomPolishStylesKey), stored) << c.name;
        EXPECT_EQ(LXSelectedCustomPolishStyleIdentifier(), QStringLiteral("keep")) << c.name;
        EXPECT_TRUE(recorder.names.isEmpty()) << c.name;
    }
}

TEST(CustomPolishStyles, DeletingFallsBackToPresetOneOnlyForTheSelectedStyle) {
    LXUpsertCustomPolishStyleWithExamples(QStringLiteral("a"), QStringLiteral("甲"), QStringLiteral("pa"));
    LXUpsertCustomPolishStyleWithExamples(QStringLiteral("b"), QStringLiteral("乙"), QStringLiteral("pb"));
    NotificationRecorder recorder;

    // "b" was saved last and is selected. Deleting the other style posts one pair and keeps the
    // custom level and the selection.
    LXDeleteCustomPolishStyle(QStringLiteral("a"));
    EXPECT_EQ(recorder.names, kOnePost);
    EXPECT_EQ(ids(LXCustomPolishStyles()), QStringList{"b"});
    EXPECT_EQ(LXSelectedCustomPolishStyleIdentifier(), QStringLiteral("b"));
    EXPECT_EQ(defaults().integer(QStringLiteral("polishLevel")), 11);

    recorder.names.clear();
    // Deleting an unknown id changes nothing and posts nothing.
    LXDeleteCustomPolishStyle(QStringLiteral("missing"));
    EXPECT_TRUE(recorder.names.isEmpty());

    // Unlike selection, deletion trims the id. Removing the selected and last style falls back to
    // preset 1 and removes both the selected id and the copied prompt.
    LXDeleteCustomPolishStyle(QStringLiteral(" b "));
    EXPECT_EQ(recorder.names, kOnePost);
    EXPECT_TRUE(LXCustomPolishStyles().isEmpty());
    EXPECT_EQ(defaults().integer(QStringLiteral("polishLevel")), 1);
    EXPECT_FALSE(defaults().hasStoredValue(LXSelectedCustomPolishStyleIDKey));
    EXPECT_FALSE(defaults().hasStoredValue(QStringLiteral("customPolishPrompt")));
    EXPECT_EQ(LXCurrentPolishStyleTitle(), QStringLiteral("风格1 · 自然"));
}

TEST(CustomPolishStyles, AMissingSelectedStyleFallsBackToTheCopiedPrompt) {
    LXUpsertCustomPolishStyleWithExamples(QStringLiteral("a"), QStringLiteral("甲"), QStringLiteral("pa"),
                                          QVariantList{example(QStringLiteral("r"), QStringLiteral("e"))});
    // Edited outside the program. (An empty list would bring the copied prompt back as a style.)
    defaults().set(LXCustomPolishStylesKey,
                   QVariantList{style(QStringLiteral("b"), QStringLiteral("乙"), QStringLiteral("pb"))});
    // The selected id "a" is no longer in the list.
    EXPECT_FALSE(LXSelectedCustomPolishStyle().has_value());
    // The prompt falls back to the copy stored when "a" was saved, but the examples do not.
    EXPECT_EQ(LXSelectedCustomPolishPrompt(), QStringLiteral("pa"));
    EXPECT_EQ(LXSelectedCustomPolishExamples(), QVariantList());
    EXPECT_EQ(LXCurrentPolishStyleTitle(), QStringLiteral("自定义风格"));
}

// A save of a nameless style leaves a list that the next read cleans and writes back. A
// reader on the polish queue doing that write-back must never overwrite a newer save.
TEST(CustomPolishStyles, ConcurrentReadersNeverDropASavedStyle) {
    std::atomic<bool> done = false;
    platform::WorkQueue polish(QStringLiteral("test.polish"), platform::WorkQueue::Kind::Serial);
    // A background loop of reads on a serial queue. Each read may clean the list and write it back
    // while the main thread saves.
    polish.async([&done] {
        while (!done)
            LXSelectedCustomPolishPrompt();
    });
    constexpr int kSaves = 60;
    for (int i = 0; i < kSaves; ++i) {
        LXUpsertCustomPolishStyleWithExamples(QStringLiteral("s%1").arg(i), QStringLiteral("n"),
                                              QStringLiteral("p"));
        // Blank-name saves interleaved with the valid ones while the reader runs.
        LXUpsertCustomPolishStyleWithExamples(QStringLiteral("blank%1").arg(i), QString(),
                                              QStringLiteral("p"));
    }
    // The flag ends the loop, and waiting for the queue to go idle ensures no read is still
    // running at the final check.
    done = true;
    polish.waitUntilIdle();
    // All 60 valid saves are present: no write-back replaced the list with an older copy.
    EXPECT_EQ(LXCustomPolishStyles().size(), kSaves);
}
