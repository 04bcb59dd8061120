/*
 * Tests the custom polish-style editor sheet. It covers what the sheet loads from a stored style
 * map, how save checks the name, prompt and examples and whether the dialog finishes, and the save
 * button's enabled state and look. It also covers adding, deleting and renumbering examples, the
 * exact layout at the smallest size, scrolling to a new example, the prompt's resize grip, the
 * grown height, and the keyboard path through the sheet helper. Most tests build a panel through
 * editor(), set field texts, call its slots or click its buttons, then read back result() and
 * savedExamples().
 */
#include "controlcenter/styles/LXCCPolishStyleEditorPanel.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCHoverButton.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCResizableTextAreaView.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCScrollView.h"
#include "kit/LXCCTextFields.h"
#include "kit/LXCCWindow.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds one example map with the raw-text and expected-output keys that the editor reads and
// writes.
QVariantMap example(const QString &raw, const QString &expected) {
    return {{QStringLiteral("rawText"), raw}, {QStringLiteral("expectedOutput"), expected}};
}

// Builds a stored style with a fixed id, name and prompt around the given examples, which may
// include malformed entries.
QVariantMap storedStyle(const QVariantList &examples) {
    return {{QStringLiteral("id"), QStringLiteral("3f0c")},
            {QStringLiteral("name"), QStringLiteral("会议纪要")},
            {QStringLiteral("prompt"), QStringLiteral("整理成纪要")},
            {QStringLiteral("examples"), examples}};
}

// With no style the panel opens the add form; with a map it opens the edit form for that style.
std::unique_ptr<LXCCPolishStyleEditorPanel> editor(const std::optional<QVariantMap> &style = std::nullopt) {
    return std::make_unique<LXCCPolishStyleEditorPanel>(style);
}

// Types into an example's two editors.
void fill(const LXCCPolishStyleEditorPanel::ExampleEditor &example, const QString &raw,
          const QString &expected) {
    example.raw->setText(raw);
    example.expected->setText(expected);
}

// Collects each example's label text in editor order, to check the numbering.
QStringList labels(LXCCPolishStyleEditorPanel &panel) {
    QStringList texts;
    for (const auto &example : panel.exampleEditors())
        texts << example.label->text();
    return texts;
}

// A fresh panel has no examples and an identifier that is empty but not null. A stored style keeps
// only examples whose raw text and expected output are both non-empty strings. It drops the
// output-only, raw-only, non-map and numeric-raw entries and keeps the survivors untrimmed. The
// add button's text changes once any example exists.
TEST(PolishStyleEditor, ANewStyleStartsEmptyAndAStoredOneKeepsOnlyItsCompleteExamples) {
    const auto fresh = editor();
    EXPECT_EQ(fresh->editorTitleLabel()->text(), QStringLiteral("添加自定义风格"));
    EXPECT_EQ(fresh->nameInput()->text(), QString());
    EXPECT_EQ(fresh->promptInput()->text(), QString());
    EXPECT_TRUE(fresh->exampleEditors().isEmpty());
    EXPECT_EQ(fresh->addExampleButton()->text(), QStringLiteral("添加案例"));
    const LXCCPolishStyleEditorResult empty = fresh->result(false);
    EXPECT_EQ(empty.styleIdentifier, QStringLiteral(""));
    // isNull is checked on its own because QString treats a null and an empty string as equal.
    EXPECT_FALSE(empty.styleIdentifier.isNull());

    const auto edited = editor(storedStyle(
        {example(QStringLiteral("嗯 明天开会"), QStringLiteral("明天开会。")),
         example(QString(), QStringLiteral("只有输出")), QStringLiteral("not an example"),
         example(QStringLiteral("只有原文"), QString()),
         QVariantMap{{QStringLiteral("rawText"), 7}, {QStringLiteral("expectedOutput"), QStringLiteral("x")}},
         example(QStringLiteral("  第二个 "), QStringLiteral("第二个。"))}));
    EXPECT_EQ(edited->editorTitleLabel()->text(), QStringLiteral("编辑自定义风格"));
    EXPECT_EQ(edited->nameInput()->text(), QStringLiteral("会议纪要"));
    EXPECT_EQ(edited->promptInput()->text(), QStringLiteral("整理成纪要"));
    EXPECT_EQ(edited->exampleDrafts(),
              (QVariantList{example(QStringLiteral("嗯 明天开会"), QStringLiteral("明天开会。")),
                            example(QStringLiteral("  第二个 "), QStringLiteral("第二个。"))}));
    EXPECT_EQ(labels(*edited), (QStringList{QStringLiteral("案例 1"), QStringLiteral("案例 2")}));
    EXPECT_EQ(edited->addExampleButton()->text(), QStringLiteral("＋ 添加案例"));
    EXPECT_EQ(edited->result(true).styleIdentifier, QStringLiteral("3f0c"));
}

// Save checks the name, then the prompt, then each example, and text of only white space counts as
// missing. On failure the dialog stays open with the message and every typed field kept. On
// success it finishes with code 1 and the message is empty. A white-space name is reported first
// even when the prompt is empty too.
TEST(PolishStyleEditor, SaveChecksNameThenPromptThenEveryExampleAndKeepsTheSheetOpen) {
    const QString nameMissing = QStringLiteral("请输入风格名称。");
    const QString promptMissing = QStringLiteral("请输入提示词。");
    const QString exampleIncomplete = QStringLiteral("每个案例都需要填写原始文字和期望输出。");
    const struct {
        const char *name;
        const char *prompt;
        QList<QPair<QString, QString>> examples;
        QString message; // empty: saved
    } cases[] = {
        {"", "p", {}, nameMissing},
        {" \n ", "", {}, nameMissing},
        {"名字", " \n\t", {}, promptMissing},
        {"名字", "p", {{"", ""}}, exampleIncomplete},
        {"名字", "p", {{"原文", "输出"}, {"原文", "  "}}, exampleIncomplete},
        {"名字", "p", {{" \n", "输出"}}, exampleIncomplete},
        {"名字", "p", {}, QString()},
        {"名字", "p", {{"原文", "输出"}}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name + std::string("|") + c.prompt);
        const auto panel = editor();
        panel->nameInput()->setText(QString::fromUtf8(c.name));
        panel->promptInput()->setText(QString::fromUtf8(c.prompt));
        for (const auto &[raw, expected] : c.examples) {
            panel->addExample();
            fill(panel->exampleEditors().last(), raw, expected);
        }
        int finished = -1;
        // finished stays -1 unless the dialog emits finished, so -1 shows it did not close.
        QObject::connect(panel.get(), &QDialog::finished, [&finished](int code) { finished = code; });
        // Opened so that a successful save has a running dialog to finish.
        panel->open();
        panel->saveEditor();
        if (c.message.isEmpty()) {
            EXPECT_EQ(finished, 1);
            EXPECT_EQ(panel->validationLabel()->text(), QString());
        } else {
            EXPECT_EQ(finished, -1);
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(panel->validationLabel()->text(), c.message);
            EXPECT_EQ(panel->nameInput()->text(), QString::fromUtf8(c.name)); // nothing typed is lost
        }
    }
}

// "保存" is off, and looks it (the faded fill of a switched-off primary button, not the full
// accent), until the name and the prompt both hold more than white space; typing in either
// turns it on and off again. A stored style opens with it on. Its title reads either way.
TEST(PolishStyleEditor, SaveIsOffUntilThereIsANameAndAPrompt) {
    // A stored style already has a name and a prompt, so save starts enabled.
    EXPECT_TRUE(editor(storedStyle({}))->saveButton()->isEnabled());
    const struct {
        const char *name;
        const char *prompt;
        bool enabled;
    } cases[] = {
        {"", "", false},        {"名字", "", false}, {"", "p", false}, {" ", "\n\t", false},
        {"名字", " \n", false}, {"名字", "p", true}, {"", "p", false},
    };
    // One panel is reused across all cases and both appearances, so the cases also check that the
    // button turns back off after being on, as the final case after the enabled one does.
    const auto panel = editor();
    EXPECT_FALSE(panel->saveButton()->isEnabled());
    for (const bool dark : {false, true}) {
        kittest::AppearanceScope appearance(dark ? platform::AppearanceMode::Dark
                                                 : platform::AppearanceMode::Light);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(dark ? "dark " : "light ") + c.name + "|" + c.prompt);
            panel->nameInput()->setText(QString::fromUtf8(c.name));
            // Unlike the setText calls elsewhere, the prompt is set on the underlying text view,
            // so the enabled state must follow changes made directly in that view.
            panel->promptInput()->textView()->setPlainText(QString::fromUtf8(c.prompt));
            LXCCHoverButton *save = panel->saveButton();
            EXPECT_EQ(save->isEnabled(), c.enabled);
            const QImage image = kittest::renderOver(save, LXCCWindow::baseColor(dark));
            // The sampled fill pixel equals the accent only when the button is enabled; a disabled
            // button draws a faded fill.
            const QColor fill = image.pixelColor(8, save->height());
            const QColor accent = LXCCAccent().resolved();
            EXPECT_EQ(fill == accent, c.enabled) << "the fill says " << (fill == accent ? "on" : "off");
            // Enabled or not, the title ink must keep a contrast of at least 4.5 over the text
            // area.
            EXPECT_GE(kittest::inkContrast(image, QRectF(20, 6, save->width() - 40, 20), QPointF(4, 16)),
                      4.5);
        }
    }
}

// A failed save's message stays up through the deletions until the next save. A delete index that
// names no example is ignored, and once the blank example is gone the save goes through.
TEST(PolishStyleEditor, DeletingTheBlankExampleLetsTheSaveThroughAndTheMessageStaysUntilThen) {
    const auto panel = editor();
    panel->nameInput()->setText(QStringLiteral("名字"));
    panel->promptInput()->textView()->setPlainText(QStringLiteral("p"));
    panel->addExample();
    panel->open();
    panel->saveEditor();
    EXPECT_EQ(panel->validationLabel()->text(), QStringLiteral("每个案例都需要填写原始文字和期望输出。"));
    panel->deleteExample(5); // a "×" that no longer names an example
    EXPECT_EQ(panel->exampleEditors().size(), 1);
    // Deleting through the example's own button leaves no examples, so the add button's text goes
    // back to its no-examples form.
    panel->exampleEditors().first().deleteButton->click();
    EXPECT_TRUE(panel->exampleEditors().isEmpty());
    EXPECT_EQ(panel->addExampleButton()->text(), QStringLiteral("添加案例"));
    EXPECT_EQ(panel->validationLabel()->text(), QStringLiteral("每个案例都需要填写原始文字和期望输出。"));
    int finished = -1;
    QObject::connect(panel.get(), &QDialog::finished, [&finished](int code) { finished = code; });
    panel->saveButton()->click();
    EXPECT_EQ(finished, 1);
}

// The result keeps the name and prompt exactly as typed. Examples are trimmed at both ends and
// dropped unless both sides are non-empty after trimming. Inner newlines stay, as a\nb shows.
TEST(PolishStyleEditor, TheResultHasTheNameAndPromptAsTypedAndOnlyCompleteExamplesTrimmed) {
    const struct {
        QString raw;
        QString expected;
        std::optional<QVariantMap> kept;
    } cases[] = {
        {QStringLiteral("  嗯 明天\n"), QStringLiteral("\t明天。 "),
         example(QStringLiteral("嗯 明天"), QStringLiteral("明天。"))},
        {QStringLiteral("a\nb"), QStringLiteral("c"), example(QStringLiteral("a\nb"), QStringLiteral("c"))},
        {QStringLiteral(" "), QStringLiteral("c"), std::nullopt},
        {QStringLiteral("a"), QString(), std::nullopt},
    };
    const auto panel = editor();
    panel->nameInput()->setText(QStringLiteral("  名字 "));
    panel->promptInput()->setText(QStringLiteral("\n提示\n"));
    QVariantList expected;
    for (const auto &c : cases) {
        panel->addExample();
        fill(panel->exampleEditors().last(), c.raw, c.expected);
        if (c.kept)
            expected.append(*c.kept);
    }
    // The saved examples and the result's examples must agree.
    EXPECT_EQ(panel->savedExamples(), expected);
    const LXCCPolishStyleEditorResult result = panel->result(true);
    EXPECT_EQ(result.name, QStringLiteral("  名字 "));
    EXPECT_EQ(result.prompt, QStringLiteral("\n提示\n"));
    EXPECT_EQ(result.examples, expected);
}

// Deleting the second of three examples leaves the first and third with their text, labelled 1 and
// 2. Cards are 216 apart: the 196 card height plus a 20 gap, as the layout test shows.
TEST(PolishStyleEditor, DeletingTheMiddleExampleRenumbersTheOthersAndKeepsWhatWasTyped) {
    const auto panel = editor();
    for (int i = 0; i < 3; ++i)
        panel->addExample();
    for (int i = 0; i < 3; ++i)
        fill(panel->exampleEditors()[i], QStringLiteral("原文%1").arg(i), QStringLiteral("输出%1").arg(i));
    panel->exampleEditors()[1].deleteButton->click();
    ASSERT_EQ(panel->exampleEditors().size(), 2);
    EXPECT_EQ(labels(*panel), (QStringList{QStringLiteral("案例 1"), QStringLiteral("案例 2")}));
    EXPECT_EQ(panel->exampleEditors()[0].raw->text(), QStringLiteral("原文0"));
    EXPECT_EQ(panel->exampleEditors()[1].raw->text(), QStringLiteral("原文2"));
    EXPECT_EQ(panel->exampleEditors()[1].expected->text(), QStringLiteral("输出2"));
    EXPECT_EQ(panel->exampleEditors()[1].card->y() - panel->exampleEditors()[0].card->y(), 216);

    // Typed since the last change, then the sheet is resized.
    fill(panel->exampleEditors()[0], QStringLiteral("新原文"), QStringLiteral("新输出"));
    // Text typed after the last change must survive the relayout from resize and show. The card
    // then spans the sheet less 28 on each side: 900 - 56.
    panel->resize(900, 700);
    panel->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->exampleEditors()[0].raw->text(), QStringLiteral("新原文"));
    EXPECT_EQ(panel->exampleEditors()[0].expected->text(), QStringLiteral("新输出"));
    EXPECT_EQ(panel->exampleEditors()[0].card->width(), 900 - 56);
}

// At 620 by 592 the scroll view fills the width between the 82-high header and the footer holding
// the message and buttons. The form inside has 28-point margins, so fields are 620 - 56 = 564
// wide, and the document is never shorter than the clip view.
TEST(PolishStyleEditor, LaysOutTheSmallestSheetAndKeepsTheFormAtLeast620Wide) {
    const auto panel = editor();
    panel->resize(620, 592);
    panel->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->examplesScrollView()->geometry(), QRect(0, 82, 620, 434));
    EXPECT_EQ(panel->validationLabel()->geometry(), QRect(28, 524, 310, 18));
    EXPECT_EQ(panel->cancelButton()->geometry(), QRect(360, 544, 108, 32));
    EXPECT_EQ(panel->saveButton()->geometry(), QRect(480, 544, 108, 32));
    EXPECT_EQ(panel->nameInput()->geometry(), QRect(28, 29, 564, 34));
    EXPECT_EQ(panel->promptInput()->geometry(), QRect(28, 104, 564, 260));
    EXPECT_EQ(panel->addExampleButton()->geometry(), QRect(28, 384, 564, 34));
    EXPECT_EQ(panel->examplesDocumentView()->width(), 620);
    EXPECT_EQ(panel->examplesDocumentView()->height(), 434); // the clip view's height

    // The first example takes the add button's old place at y 384 and pushes the button down 216.
    // Its two editors are 261 wide with 14 insets and a 14 gap: 14 + 261 + 14 = 289. The document
    // height becomes 384 + 216 + 34 for the button + 16 bottom margin = 650.
    panel->addExample();
    const auto example = panel->exampleEditors().first();
    EXPECT_EQ(example.card->geometry(), QRect(28, 384, 564, 196));
    EXPECT_EQ(example.raw->geometry(), QRect(14, 64, 261, 116));
    EXPECT_EQ(example.expected->geometry(), QRect(289, 64, 261, 116));
    EXPECT_EQ(example.deleteButton->geometry(), QRect(520, 6, 30, 28));
    EXPECT_EQ(panel->addExampleButton()->y(), 384 + 216);
    EXPECT_EQ(panel->examplesDocumentView()->height(), 384 + 216 + 34 + 16);
}

// Two new examples make the document taller than the scroll view. The scroll to the bottom is
// queued, so it appears only after one more event turn, and then sits at the maximum, document
// height minus view height.
TEST(PolishStyleEditor, AnAddedExampleIsScrolledIntoView) {
    const auto panel = editor();
    panel->show();
    panel->addExample();
    panel->addExample();
    QScrollBar *bar = panel->examplesScrollView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QCoreApplication::processEvents(); // the scroll waits for the next turn
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->maximum(),
              panel->examplesDocumentView()->height() - panel->examplesScrollView()->height());
}

// Drags the prompt's grip with press, move and release events. The cases share one prompt, and
// each move adds 260 minus the current height so that movedDown counts from the default 260. The
// height clamps to 180..600, so 100 down gives 360. The first example card follows at the prompt's
// top 104 plus its height plus 20.
TEST(PolishStyleEditor, ThePromptGripResizesWithinItsLimitsAndMovesTheExamples) {
    const auto panel = editor();
    panel->addExample();
    panel->show();
    QCoreApplication::processEvents();
    const struct {
        double movedDown;
        int height;
    } cases[] = {{100, 360}, {1000, 600}, {-1000, 180}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.movedDown);
        LXCCResizableTextAreaView *prompt = panel->promptInput();
        const int startHeight = prompt->height();
        const QPointF grip = prompt->resizeHandleRect().center();
        // The events go to the child widget that is under the grip point, as a real press would.
        QWidget *target = prompt->childAt(grip.toPoint());
        ASSERT_NE(target, nullptr);
        const QPointF local = target->mapFrom(prompt, grip.toPoint());
        QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        const QPointF to = local + QPointF(0, c.movedDown + (260 - startHeight));
        QMouseEvent move(QEvent::MouseMove, to, target->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, target->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        EXPECT_EQ(panel->promptInput()->height(), c.height);
        EXPECT_EQ(panel->exampleEditors().first().card->y(), 104 + c.height + 20);
    }
}

// The grown height is the smaller of 780 and the available height less 40, but never below the
// current height. With no available height the panel keeps its size. For 600 with 700 available:
// min(780, 660) = 660.
TEST(PolishStyleEditor, TheFirstExampleGrowsThePanelDownwardsOnlyWhenThereIsRoom) {
    const struct {
        double current;
        std::optional<double> available;
        double grown;
    } cases[] = {
        {600, 1400, 780}, // a large screen: 780 at most
        {600, 700, 660},  // the visible height less 40
        {600, 600, 600},  // already as high
        {800, 1400, 800}, // higher than the target keeps its size
        {600, std::nullopt, 600},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCCPolishStyleEditorGrownHeight(c.current, c.available), c.grown) << c.current;
}

// Runs through the sheet helper on a shown window. Escape in the name field gives an unsaved
// result and Return a saved one, both carrying the stored style's id and name. The test waits for
// focus to reach the name field's active editor before sending the key.
TEST(PolishStyleEditor, EscapeCancelsAndReturnInTheNameSaves) {
    QWidget window;
    window.resize(800, 700);
    window.show();
    const struct {
        int key;
        bool saved;
    } cases[] = {{Qt::Key_Escape, false}, {Qt::Key_Return, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        std::optional<LXCCPolishStyleEditorResult> result;
        LXCCPolishStyleEditorPanel *panel = LXCCBeginPolishStyleEditorSheet(
            &window, storedStyle({}), [&result](const LXCCPolishStyleEditorResult &r) { result = r; });
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(runUntil([&] { return panel->focusWidget() == panel->nameInput()->activeField(); }));
        QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(panel->nameInput()->activeField(), &key);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->saved, c.saved);
        EXPECT_EQ(result->styleIdentifier, QStringLiteral("3f0c"));
        EXPECT_EQ(result->name, QStringLiteral("会议纪要"));
        // Runs the finished sheet's pending events before the next case opens another sheet.
        QCoreApplication::processEvents();
    }
    // With no parent window the helper returns null and never calls the completion.
    EXPECT_EQ(LXCCBeginPolishStyleEditorSheet(
                  nullptr, std::nullopt,
                  [](const LXCCPolishStyleEditorResult &) { ADD_FAILURE() << "no window, no completion"; }),
              nullptr);
}

} // namespace
