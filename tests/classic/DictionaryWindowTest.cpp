/*
 * Checks the personal dictionary window controller against a TestStore. It covers how
 * dictionaryEntries counts lines, and how the editor, the count label and the add field stay in
 * step. It also checks that only save writes the dictionary key and hands the trimmed text to
 * prepareRecognitionDictionary, while adding, Return, clearing and closing leave the store
 * untouched.
 */
#include "ClassicTestSupport.h"

#include "classic/LXClassicFormWidgets.h"
#include "classic/LXPersonalDictionaryWindowController.h"
#include "settings/LXSettingsKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using classictest::TestStore;
using Controller = LXPersonalDictionaryWindowController;

TEST(ClassicDictionary, CountsEntriesButNotBlankOrCommentLines) {
    const struct {
        const char *text;
        int entries;
    } cases[] = {
        {"", 0},
        {"Qwen\n\n# 注释\n// 另一条注释\nDeepSeek", 2},
        {"  Qwen  \r\n\tGPT\t", 2},
        {"千问 -> Qwen\n克劳德 => Claude", 2},
        {"#tag\n//x\n   # indented comment", 0},
        {"Qwen\nQwen", 2},
        {"a/b\n/ single slash\n#", 2},
        {"line one\u2028line two", 2},
    };
    for (const auto &c : cases) {
        // Labels any failure with the input text of its case.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Controller::dictionaryEntries(QString::fromUtf8(c.text)).size(), c.entries);
    }
}

class DictionaryWindowTest : public testing::Test {
protected:
    // Each test gets a fresh store; the looped tests build one controller per case on this same
    // store.
    std::shared_ptr<TestStore> store = std::make_shared<TestStore>();
};

TEST_F(DictionaryWindowTest, OpensWithTheStoredTextAndItsCount) {
    store->set(LXPersonalDictionaryKey, QStringLiteral("Qwen\n# 注释\n千问 -> Qwen"));
    Controller controller(store);
    EXPECT_EQ(controller.textView()->toPlainText(), QStringLiteral("Qwen\n# 注释\n千问 -> Qwen"));
    // The label counts entries, not lines: of the 3 stored lines the comment is skipped, giving 2.
    EXPECT_EQ(controller.countLabel()->text(), QStringLiteral("2 个词条"));
    controller.textView()->appendPlainText(QStringLiteral("DeepSeek"));
    // Appending through the text view updates the label with no separate refresh call.
    EXPECT_EQ(controller.countLabel()->text(), QStringLiteral("3 个词条"));
    controller.setDictionaryText(QString());
    EXPECT_EQ(controller.countLabel()->text(), QStringLiteral("0 个词条"));
}

// Duplicates are found after trimming but with letter case kept, so a padded copy is dropped while
// a lower-case variant is added. Blank lines around the existing text go before the new line is
// appended, and a comment line is kept above the new entry.
TEST_F(DictionaryWindowTest, AddingAppendsNewEntriesOnly) {
    const struct {
        const char *name;
        const char *text;
        const char *entry;
        const char *result;
    } cases[] = {
        {"to an empty editor", "", "Qwen", "Qwen"},
        {"after blank lines", "\n\nQwen\n\n\n", "GPT", "Qwen\nGPT"},
        {"a duplicate with spaces", "Qwen\nGPT", "  Qwen  ", "Qwen\nGPT"},
        {"another letter case", "Qwen", "qwen", "Qwen\nqwen"},
        {"a correction", "Qwen", "千问 -> Qwen", "Qwen\n千问 -> Qwen"},
        {"after a comment", "# 注释", "Qwen", "# 注释\nQwen"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Controller controller(store);
        controller.setDictionaryText(QString::fromUtf8(c.text));
        controller.entryField()->setText(QString::fromUtf8(c.entry));
        controller.addEntry();
        EXPECT_EQ(controller.textView()->toPlainText(), QString::fromUtf8(c.result));
        EXPECT_EQ(controller.entryField()->text(), QStringLiteral(""));
        // Adding touches only the editor; the dictionary key is still unwritten, although the
        // store is shared by every case.
        EXPECT_FALSE(store->stored(LXPersonalDictionaryKey).isValid());
    }
}

TEST_F(DictionaryWindowTest, ReturnInTheAddFieldAddsAndDoesNotSave) {
    Controller controller(store);
    controller.entryField()->setText(QStringLiteral("Qwen"));
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Return sent to the add field alone runs the add path, with nothing saved and nothing
    // prepared.
    QApplication::sendEvent(controller.entryField(), &event);
    EXPECT_EQ(controller.textView()->toPlainText(), QStringLiteral("Qwen"));
    EXPECT_FALSE(store->stored(LXPersonalDictionaryKey).isValid());
    EXPECT_TRUE(store->prepared.isEmpty());
}

TEST_F(DictionaryWindowTest, SaveStoresTheTrimmedTextAndPreparesIt) {
    // Save trims only leading and trailing whitespace of the whole text. Inner blank lines and
    // comments survive, and an empty editor stores and prepares an empty string.
    const struct {
        const char *text;
        const char *stored;
    } cases[] = {
        {"\n\n  Qwen \n\n", "Qwen"},
        {"", ""},
        {"Qwen\n\n# 注释\nGPT\n", "Qwen\n\n# 注释\nGPT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Controller controller(store);
        // Shown first, so the last check can see that save hides the window.
        controller.window()->show();
        controller.setDictionaryText(QString::fromUtf8(c.text));
        controller.save();
        EXPECT_EQ(store->stored(LXPersonalDictionaryKey).toString(), QString::fromUtf8(c.stored));
        ASSERT_FALSE(store->prepared.isEmpty());
        // The store is shared by the cases and prepared keeps growing, so only the last item
        // belongs to this case.
        EXPECT_EQ(store->prepared.last(), QString::fromUtf8(c.stored));
        EXPECT_FALSE(controller.window()->isVisible());
    }
}

TEST_F(DictionaryWindowTest, ClearingAndClosingLeavesTheStoredDictionary) {
    store->set(LXPersonalDictionaryKey, QStringLiteral("Qwen\nGPT"));
    Controller controller(store);
    // Clearing empties only the editor, and closing discards that change instead of writing it.
    controller.clearDictionary();
    EXPECT_EQ(controller.countLabel()->text(), QStringLiteral("0 个词条"));
    controller.closeWindow();
    EXPECT_EQ(store->stored(LXPersonalDictionaryKey).toString(), QStringLiteral("Qwen\nGPT"));
    EXPECT_TRUE(store->prepared.isEmpty());
}

} // namespace
