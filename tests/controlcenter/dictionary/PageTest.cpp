/*
 * Drives the whole dictionary page in a real window. It covers adding terms and rules, editing and
 * deleting through popovers, and refusing input the page cannot take. It also covers listing
 * stored text, column layout, scroll offset, clearing after confirmation, and light and dark
 * rendering. The fixture's build writes the stored text, prepares recognition from it, then builds
 * the page into a flipped view under a title label and lays it out for the window size. Each test
 * calls build before touching the page. Checks read the settings store and freshly built
 * recognition hints, so each page action is tested for reaching both.
 */
#include "controlcenter/dictionary/LXCCDictionaryEntries.h"
#include "controlcenter/dictionary/LXCCDictionaryEntryView.h"
#include "controlcenter/dictionary/LXCCDictionaryIconButton.h"
#include "controlcenter/dictionary/LXCCDictionaryPage.h"
#include "controlcenter/dictionary/LXCCDictionaryPopover.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCHoverButton.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCScrollView.h"
#include "kit/LXCCWindow.h"
#include "platform/Defaults.h"
#include "settings/LXRecognitionHints.h"
#include "settings/LXSettingsKeys.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

QString u(const char *text) {
    return QString::fromUtf8(text);
}

// Reads the dictionary text exactly as the page saved it.
QString storedText() {
    return platform::Defaults::standard().string(LXPersonalDictionaryKey);
}

// Rebuilt on each call, so every check sees the hints as they stand after the last action.
LXRecognitionHints preparedHints() {
    return LXBuildPreparedRecognitionHints(QString(), 100, 4000);
}

// The page in a window of its own over the test's fresh settings.
class DictionaryPageTest : public testing::Test {
protected:
    // The page is released before the window its environment returns and its widgets live in. The
    // appearance goes back to light because render may leave it dark.
    void TearDown() override {
        page.reset();
        window.reset();
        LXCCSetAppearanceMode(platform::AppearanceMode::Light);
    }

    // A null stored text leaves the settings key alone, but recognition is prepared from it either
    // way. Calling build again replaces the window and the page, which the column test uses to lay
    // out at another width.
    void build(const QString &stored = QString(), double width = 756, double height = 614) {
        if (!stored.isNull())
            platform::Defaults::standard().set(LXPersonalDictionaryKey, stored);
        LXPrepareRecognitionDictionary(stored);
        window = std::make_unique<LXCCWindow>();
        window->resize(int(width), int(height));
        pageView = new LXCCFlippedView(window.get());
        LXCCSetFrame(pageView, QRectF(0, 0, width, height));
        LXCCLabel(u("个人词典"), QRectF(30, 30, 560, 29), 24, QFont::DemiBold, LXCCPrimaryText())
            ->setParent(pageView);
        page = std::make_unique<LXCCDictionaryPage>(
            LXCCDictionaryPage::Environment{[this] { return window.get(); }});
        page->buildInto(pageView);
        window->show();
        page->layoutForPageSize(width, height);
    }

    // Returns the first row whose canonical entry matches, so for a repeated entry only the first
    // copy is found, and nullptr when none matches.
    LXCCDictionaryEntryView *row(const QString &entry) const {
        for (LXCCDictionaryEntryView *candidate : page->rows()) {
            if (candidate->canonicalEntry() == entry)
                return candidate;
        }
        return nullptr;
    }

    QStringList rowEntries() const {
        QStringList entries;
        for (LXCCDictionaryEntryView *candidate : page->rows())
            entries.append(candidate->canonicalEntry());
        return entries;
    }

    // The header is found by object name and read through its accessible name; an empty string
    // means it was not found.
    QString headerText() const {
        QWidget *header = page->listCard()->findChild<QWidget *>(u("dictionary-collection-title"));
        return header ? header->accessibleName() : QString();
    }

    // The confirmation shown over the window, answered with its first or second button.
    bool answerAlert(bool confirm) {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *alert = qobject_cast<LXCCAlert *>(widget);
            if (alert && alert->isVisible()) {
                alert->buttons().value(confirm ? 0 : 1)->click();
                QCoreApplication::processEvents();
                return true;
            }
        }
        for (auto *alert : window->findChildren<LXCCAlert *>()) {
            if (alert->isVisible()) {
                alert->buttons().value(confirm ? 0 : 1)->click();
                QCoreApplication::processEvents();
                return true;
            }
        }
        return false;
    }

    // Switches the appearance and runs events so the change reaches the widgets, then paints at
    // twice the size into a transparent image. The file is written only when the render folder
    // variable is set, named from the given name and the mode.
    QImage render(QWidget *widget, const QString &name, bool dark) {
        LXCCSetAppearanceMode(dark ? platform::AppearanceMode::Dark : platform::AppearanceMode::Light);
        QCoreApplication::processEvents();
        QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(
                QDir(folder).filePath(u("dictionary-%1-%2.png").arg(name, dark ? u("dark") : u("light"))));
        }
        return image;
    }

    std::unique_ptr<LXCCWindow> window;
    LXCCFlippedView *pageView = nullptr;
    std::unique_ptr<LXCCDictionaryPage> page;
};

TEST_F(DictionaryPageTest, AddEditAndDeleteReachTheStoreAndTheRecognitionHints) {
    build();
    // The term is stored trimmed, the input is emptied, and the add button's title reports
    // success.
    page->entryInput()->setText(u("  ACME "));
    page->addEntry();
    EXPECT_EQ(storedText(), u("ACME"));
    EXPECT_EQ(page->entryInput()->text(), u(""));
    EXPECT_EQ(page->addButton()->title(), u("已添加"));
    EXPECT_TRUE(preparedHints().hotwords().contains(u("ACME")));

    page->wrongInput()->setText(u("千问"));
    page->correctInput()->setText(u("Qwen"));
    page->addCorrection();
    EXPECT_EQ(storedText(), u("ACME\n千问 -> Qwen"));
    EXPECT_EQ(page->wrongInput()->text(), u(""));
    EXPECT_EQ(preparedHints().correctionWords().value(u("千问")), u("Qwen"));
    ASSERT_TRUE(row(u("千问 -> Qwen")));
    EXPECT_TRUE(row(u("千问 -> Qwen"))->correction());
    EXPECT_EQ(headerText(), u("当前收录（2 个词条）"));

    // Editing starts from the row's edit button, which opens a popover filled with the entry.
    // Saving closes it and replaces the old term, so the old hotword leaves the hints.
    page->editEntry(row(u("ACME"))->editButton());
    ASSERT_TRUE(page->editPopover());
    EXPECT_EQ(page->editPrimaryInput()->text(), u("ACME"));
    page->editPrimaryInput()->setText(u("Acme Corp"));
    page->saveEdit();
    EXPECT_FALSE(page->editPopover());
    EXPECT_EQ(storedText(), u("Acme Corp\n千问 -> Qwen"));
    EXPECT_TRUE(preparedHints().hotwords().contains(u("Acme Corp")));
    EXPECT_FALSE(preparedHints().hotwords().contains(u("ACME")));

    // A rule opens with separate wrong and right fields, filled from its two sides.
    page->editEntry(row(u("千问 -> Qwen"))->editButton());
    ASSERT_TRUE(page->editWrongInput());
    EXPECT_EQ(page->editWrongInput()->text(), u("千问"));
    EXPECT_EQ(page->editCorrectInput()->text(), u("Qwen"));
    page->editCorrectInput()->setText(u("通义千问"));
    page->saveEdit();
    EXPECT_EQ(storedText(), u("Acme Corp\n千问 -> 通义千问"));
    EXPECT_EQ(preparedHints().correctionWords().value(u("千问")), u("通义千问"));

    // Deleting only asks at first: the entry waits as pending until the popover is confirmed.
    page->deleteEntry(row(u("千问 -> 通义千问"))->deleteButton());
    ASSERT_TRUE(page->deletePopover());
    EXPECT_EQ(page->pendingDeleteEntry(), u("千问 -> 通义千问"));
    page->confirmDeletion();
    EXPECT_FALSE(page->deletePopover());
    EXPECT_EQ(storedText(), u("Acme Corp"));
    EXPECT_TRUE(preparedHints().correctionWords().isEmpty());
    EXPECT_EQ(rowEntries(), QStringList{u("Acme Corp")});
}

TEST_F(DictionaryPageTest, InputThePageCannotTakeIsAnsweredAndKept) {
    build(u("ACME\na -> b"));
    const struct {
        const char *name;
        const char *term;
        const char *wrong;
        const char *right;
        bool rule;
        const char *feedback;
    } adds[] = {
        {"blank term", "   ", "", "", false, "请输入词条"},
        {"rule without its right side", "", "错字", " ", true, "请填写完整"},
        {"rule without its wrong side", "", "", "正字", true, "请填写完整"},
    };
    // Each refused add reports on its button's title, keeps what was typed in the rule fields and
    // leaves the stored text unchanged.
    for (const auto &c : adds) {
        SCOPED_TRACE(c.name);
        page->entryInput()->setText(u(c.term));
        page->wrongInput()->setText(u(c.wrong));
        page->correctInput()->setText(u(c.right));
        c.rule ? page->addCorrection() : page->addEntry();
        EXPECT_EQ((c.rule ? page->addCorrectionButton() : page->addButton())->title(), u(c.feedback));
        EXPECT_EQ(page->wrongInput()->text(), u(c.wrong));
        EXPECT_EQ(page->correctInput()->text(), u(c.right));
        EXPECT_EQ(storedText(), u("ACME\na -> b"));
    }

    // Refused edits keep the popover open with a message. "a=>b" canonicalises to "a -> b", which
    // is already stored, and an emptied term or rule side is incomplete.
    const struct {
        const char *name;
        const char *entry;
        const char *primary; // term edits
        const char *wrong;   // rule edits
        const char *right;
        const char *message;
    } edits[] = {
        {"term into an existing rule", "ACME", "a=>b", nullptr, nullptr, "词条已存在"},
        {"term emptied", "ACME", "  ", nullptr, nullptr, "请输入词条"},
        {"rule side emptied", "a -> b", nullptr, "a", "", "请填写完整"},
    };
    for (const auto &c : edits) {
        SCOPED_TRACE(c.name);
        page->editEntry(row(u(c.entry))->editButton());
        if (c.primary)
            page->editPrimaryInput()->setText(u(c.primary));
        if (c.wrong) {
            page->editWrongInput()->setText(u(c.wrong));
            page->editCorrectInput()->setText(u(c.right));
        }
        page->saveEdit();
        ASSERT_TRUE(page->editPopover());
        EXPECT_EQ(page->editValidationLabel()->text(), u(c.message));
        // The typed text stays in the field so it can be corrected.
        if (c.primary) {
            EXPECT_EQ(page->editPrimaryInput()->text(), u(c.primary));
        }
        EXPECT_EQ(storedText(), u("ACME\na -> b"));
        // Closing without saving leaves the stored text as it was for the next case.
        page->closeEditPopover();
    }

    // Saving an entry as itself, a rule with other spacing, saves and closes.
    page->editEntry(row(u("a -> b"))->editButton());
    // " a  " trims to "a", so the rule is still "a -> b", and matching itself is not taken as
    // already existing.
    page->editWrongInput()->setText(u(" a  "));
    page->saveEdit();
    EXPECT_FALSE(page->editPopover());
    EXPECT_EQ(storedText(), u("ACME\na -> b"));
}

TEST_F(DictionaryPageTest, EditingAnEntryRemovedMeanwhileSavesNothing) {
    build(u("ACME\nBeta"));
    page->editEntry(row(u("ACME"))->editButton());
    page->editPrimaryInput()->setText(u("Gamma"));
    // Another save replaces the store while the popover is open. Saving then writes nothing and
    // closes, and the list shows the store's current content.
    LXCCSaveDictionaryEntries({u("Beta")});
    page->saveEdit();
    EXPECT_FALSE(page->editPopover());
    EXPECT_EQ(storedText(), u("Beta"));
    EXPECT_EQ(rowEntries(), QStringList{u("Beta")});
}

TEST_F(DictionaryPageTest, StoredTextIsListedWholeAndNormalisedByTheNextSave) {
    build(u("ACME\r\n\r\n# 注释\r\nACME\r错字=>正字\u2028Acme"));
    // Every stored line becomes a row, repeats and comment-like lines included. Terms come in
    // stored order, and rules follow in their own section, whose heading is checked next.
    EXPECT_EQ(rowEntries(), (QStringList{u("ACME"), u("# 注释"), u("ACME"), u("Acme"), u("错字 -> 正字")}));
    EXPECT_EQ(headerText(), u("当前收录（5 个词条）"));
    EXPECT_TRUE(page->listCard()->findChild<QWidget *>(u("dictionary-correction-section-title")));

    // Deleting an entry stored twice removes both lines.
    page->deleteEntry(row(u("ACME"))->deleteButton());
    page->confirmDeletion();
    // Both ACME lines go, and the remaining lines keep their stored order, with the rule still
    // before "Acme".
    EXPECT_EQ(storedText(), u("# 注释\n错字 -> 正字\nAcme"));

    // Adding an entry already stored changes nothing, yet reports the same success as a new one.
    page->entryInput()->setText(u("Acme"));
    page->addEntry();
    EXPECT_EQ(storedText(), u("# 注释\n错字 -> 正字\nAcme"));
    EXPECT_EQ(page->addButton()->title(), u("已添加"));
}

// The list card's title, sections and rows are placed by the window's layout of the list,
// which finds the title as a label: at the base width and at the widest page.
TEST_F(DictionaryPageTest, ListFlowsIntoColumnsForThePageWidth) {
    // Columns are 10 points apart and cells take whole points. (660 − 2 × 10) / 3 ≈ 213.3 gives
    // 213, and (1084 − 4 × 10) / 5 = 208.8 gives 208.
    const struct {
        double width;
        double cellWidth; // 3 columns of an inner 660, 5 of an inner 1084
        int columns;
    } cases[] = {{756, 213, 3}, {1180, 208, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        build(u("一\n二\n三\n四\na -> b"), c.width, 614);
        // The card sits 30 points in from each side and pads its content by 18, so the usable
        // width is the page width less 96.
        const double inner = c.width - 96;
        auto *title =
            qobject_cast<QLabel *>(page->listCard()->findChild<QWidget *>(u("dictionary-collection-title")));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), u("当前收录（5 个词条）"));
        EXPECT_EQ(QRectF(title->geometry()), QRectF(18, 16, inner, 18));

        const QList<LXCCDictionaryEntryView *> rows = page->rows();
        ASSERT_EQ(rows.size(), 5);
        // Rows start 76 points down the card, below the title at 16.
        EXPECT_EQ(QRectF(rows[0]->geometry()), QRectF(18, 76, c.cellWidth, 44));
        EXPECT_EQ(QRectF(rows[1]->geometry()), QRectF(18 + c.cellWidth + 10, 76, c.cellWidth, 44));
        // The fourth term wraps to a second line only in three columns.
        EXPECT_EQ(rows[3]->y(), c.columns == 3 ? 130 : 76);
        // The rule heading sits 22 below the last term line, and its first rule row 24 below the
        // heading.
        const double ruleHeadingY = (c.columns == 3 ? 130 : 76) + 44 + 22;
        EXPECT_EQ(page->listCard()->findChild<QWidget *>(u("dictionary-correction-section-title"))->y(),
                  ruleHeadingY);
        EXPECT_EQ(QRectF(rows[4]->geometry()), QRectF(18, ruleHeadingY + 24, c.cellWidth, 44));
        // The card is at least 272 high, and otherwise ends 18 below the last rule row. With five
        // columns 142 + 24 + 44 + 18 = 228, so 272 applies; with three, 196 + 86 = 282.
        EXPECT_EQ(QRectF(page->listCard()->geometry()),
                  QRectF(30, 163, c.width - 60, std::max(272.0, ruleHeadingY + 24 + 44 + 18)));
        EXPECT_EQ(page->documentView()->width(), c.width);
        EXPECT_EQ(page->documentView()->height(), 531);
    }
}

TEST_F(DictionaryPageTest, AddScrollsToTheEndOtherChangesKeepTheOffset) {
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many.append(u("词条%1").arg(i));
    // Sixty entries make the list taller than the page, so it can scroll.
    build(many.join(u'\n'));
    QScrollBar *bar = page->scrollView()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    page->entryInput()->setText(u("最后一个"));
    // Adding moves the view to the bottom, where the new row is.
    page->addEntry();
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Deleting keeps the offset that was set.
    bar->setValue(100);
    page->deleteEntry(row(u("词条0"))->deleteButton());
    page->confirmDeletion();
    EXPECT_EQ(bar->value(), 100);

    LXCCSaveDictionaryEntries({u("一"), u("二")});
    // After another save the list is reloaded with two entries, and the offset is back at 0.
    page->reloadList(false);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(DictionaryPageTest, ClearingAsksFirstAndEmptiesTheDictionary) {
    build();
    auto feedback = std::make_unique<LXCCActionView>();
    feedback->setTitle(u("清空"));
    // With nothing stored, clearing only reports on the given action view, and no alert appears.
    page->clearEntries(feedback.get());
    EXPECT_EQ(feedback->title(), u("暂无词条"));
    EXPECT_FALSE(answerAlert(true));

    LXCCSaveDictionaryEntries({u("ACME"), u("a -> b")});
    page->reloadList(false);
    feedback->setTitle(u("清空"));
    page->clearEntries(feedback.get());
    // Cancelling keeps both the stored text and the rows.
    ASSERT_TRUE(answerAlert(false));
    EXPECT_EQ(storedText(), u("ACME\na -> b"));
    EXPECT_EQ(page->rows().size(), 2);

    page->clearEntries(feedback.get());
    // Confirming empties the store, the rows and the hints, reports on the action view and shows
    // the empty message.
    ASSERT_TRUE(answerAlert(true));
    EXPECT_EQ(storedText(), u(""));
    EXPECT_TRUE(page->rows().isEmpty());
    EXPECT_TRUE(preparedHints().hotwords().isEmpty());
    EXPECT_EQ(feedback->title(), u("已清空"));
    EXPECT_TRUE(page->listCard()->findChild<QWidget *>(u("dictionary-empty-message")));
}

// The page empty, with many entries, with a popover and wide, light and dark; with
// BRINDLECOVE_RENDER_DIR set the images are written there for a person to look at.
TEST_F(DictionaryPageTest, RendersEmptyManyAndPopoversLightAndDark) {
    // Only these first renders are checked; the later ones exist to be written out for viewing.
    build();
    for (bool dark : {false, true})
        EXPECT_FALSE(render(window.get(), u("empty"), dark).isNull());

    QStringList entries = {u("Brindlecove"),
                           u("通义千问"),
                           u("DeepSeek"),
                           u("张伟"),
                           u("OpenRouter"),
                           u("一个非常非常长的专有名词用来看省略号是否出现在末尾"),
                           u("# 注释也算词条"),
                           u("千问 -> Qwen"),
                           u("克劳德 => Claude"),
                           u("豆包→Doubao"),
                           u("一段很长很长的错误写法 -> 一段同样很长的正确写法")};
    LXCCSaveDictionaryEntries(entries);
    page->reloadList(false);
    for (bool dark : {false, true})
        render(window.get(), u("filled"), dark);

    // Focusing the first row and updating its actions shows its buttons in the focused renders.
    page->rows().first()->setFocus();
    page->rows().first()->updateActionVisibility(false);
    page->editEntry(row(u("千问 -> Qwen"))->editButton());
    for (bool dark : {false, true}) {
        render(window.get(), u("filled-focused"), dark);
        render(page->editPopover(), u("edit-rule-popover"), dark);
    }
    page->editEntry(row(u("DeepSeek"))->editButton());
    page->editPrimaryInput()->setText(u("ACME"));
    // The term is changed to another entry already stored, so saving is refused and the popover
    // stays open showing the refusal.
    page->editPrimaryInput()->setText(u("通义千问"));
    page->saveEdit();
    for (bool dark : {false, true})
        render(page->editPopover(), u("edit-term-refused"), dark);
    page->deleteEntry(row(u("千问 -> Qwen"))->deleteButton());
    for (bool dark : {false, true})
        render(page->deletePopover(), u("delete-popover"), dark);
    // The delete popover closes without confirming, so nothing is removed.
    page->closeDeletePopover();

    for (int i = 0; i < 40; ++i)
        entries.append(u("词条 %1").arg(i));
    LXCCSaveDictionaryEntries(entries);
    // The window, the page view and the layout are all set to 1180 by 760 before reloading with
    // forty more entries.
    window->resize(1180, 760);
    LXCCSetFrame(pageView, QRectF(0, 0, 1180, 760));
    page->layoutForPageSize(1180, 760);
    page->reloadList(false);
    for (bool dark : {false, true})
        render(window.get(), u("many-wide"), dark);
}

} // namespace
