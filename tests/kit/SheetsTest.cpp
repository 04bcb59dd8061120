/*
 * Checks the custom entry sheet and the destructive confirmation alert through their public calls.
 * SheetFixture shows and activates a window, opens the entry sheet on it and records every
 * completion call. Each test can then drive the panel by direct calls or key events and read the
 * count, the saved flag and the text the completion heard. The alert tests build one alert per
 * case and read its texts and two buttons. For responses they open it as a sheet on a shown window
 * and collect each response passed to the handler.
 */
#include "KitTestSupport.h"

#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCCustomEntryPanel.h"
#include "kit/LXCCHoverButton.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCTextFields.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

struct SheetFixture {
    // The window is shown and made active so that setFocus and key events reach the entry field as
    // they would for a user.
    SheetFixture() {
        window.resize(600, 400);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // Opens the sheet with a fixed informative text and placeholder. The completion lambda
    // captures this, so the fixture must stay in scope for as long as the panel may complete.
    LXCCCustomEntryPanel *begin(std::function<QString(const QString &)> validate,
                                const QString &message = {}) {
        return LXCCBeginCustomEntrySheet(&window, message, QStringLiteral("输入模型名称"),
                                         QStringLiteral("例如"), std::move(validate),
                                         [this](bool saved, const QString &text) {
                                             ++completions;
                                             lastSaved = saved;
                                             lastText = text;
                                         });
    }
    QWidget window;
    int completions = 0;
    bool lastSaved = false;
    QString lastText;
};

// The validator contract the tests rely on: a null QString accepts the text, and any other string
// is shown as the rejection. Here only empty text is rejected.
QString rejectEmpty(const QString &text) {
    return text.isEmpty() ? QStringLiteral("请输入名称。") : QString();
}

TEST(EntrySheet, RejectedSaveShowsTheMessageUntilTheNextEdit) {
    SheetFixture f;
    LXCCCustomEntryPanel *panel = f.begin(rejectEmpty);
    ASSERT_NE(panel, nullptr);
    // Saving with an empty field makes rejectEmpty return its message. The panel stays up, the
    // completion is not called, and the label switches to the message in red, with the same text
    // as its accessible name.
    panel->saveEntry();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(f.completions, 0);
    EXPECT_EQ(panel->informationLabel()->text(), QStringLiteral("请输入名称。"));
    EXPECT_EQ(panel->informationLabel()->textColor(), LXCCRedText());
    EXPECT_EQ(panel->informationLabel()->accessibleName(), QStringLiteral("请输入名称。"));

    // Any edit clears the error: one typed key brings back the informative text in the secondary
    // colour.
    panel->entryField()->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(panel->entryField(), &typed);
    EXPECT_FALSE(panel->showingValidationError());
    EXPECT_EQ(panel->informationLabel()->text(), QStringLiteral("输入模型名称"));
    EXPECT_EQ(panel->informationLabel()->textColor(), LXCCSecondaryText());
}

// The completion must receive the field's text exactly, leading and trailing spaces included, and
// the validator runs only on save.
TEST(EntrySheet, CompletionHearsTheTextAsTyped) {
    const struct {
        const char *name;
        const char *typed;
        bool save;
    } cases[] = {
        {"saved with spaces kept", "  my-model ", true},
        {"cancelled after typing", "abc", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SheetFixture f;
        QStringList validated;
        LXCCCustomEntryPanel *panel = f.begin([&](const QString &text) {
            validated << text;
            return QString();
        });
        panel->entryField()->setText(QString::fromUtf8(c.typed));
        if (c.save)
            panel->saveEntry();
        else
            panel->cancelEntry();
        EXPECT_EQ(f.completions, 1);
        EXPECT_EQ(f.lastSaved, c.save);
        EXPECT_EQ(f.lastText, QString::fromUtf8(c.typed));
        // In the save case, "  my-model " is validated once and reported unchanged. In the cancel
        // case, "abc" is reported with saved false and is validated zero times.
        EXPECT_EQ(validated.size(), c.save ? 1 : 0) << "cancelling never validates";
    }
}

TEST(EntrySheet, ReturnSavesAndEscapeCancels) {
    const struct {
        int key;
        bool saved;
    } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Escape, false}};
    for (const auto &c : cases) {
        SheetFixture f;
        // A null validator is passed, so Return must save without any check.
        LXCCCustomEntryPanel *panel = f.begin(nullptr);
        panel->entryField()->setFocus();
        panel->entryField()->setText(QStringLiteral("x"));
        kittest::key(panel->entryField(), c.key);
        EXPECT_EQ(f.completions, 1);
        EXPECT_EQ(f.lastSaved, c.saved);
    }
}

// With no window the call returns nullptr and the completion is never invoked.
TEST(EntrySheet, WithoutAWindowNothingHappens) {
    int completions = 0;
    EXPECT_EQ(LXCCBeginCustomEntrySheet(nullptr, QStringLiteral("添加"), {}, {}, nullptr,
                                        [&](bool, const QString &) { ++completions; }),
              nullptr);
    EXPECT_EQ(completions, 0);
}

// With no message given, the message label stays empty and the field gets a generic accessible
// name.
TEST(EntrySheet, NullMessageNamesTheFieldGenerically) {
    SheetFixture f;
    LXCCCustomEntryPanel *panel = f.begin(nullptr);
    EXPECT_EQ(panel->messageLabel()->text(), QString());
    EXPECT_EQ(panel->entryField()->accessibleName(), QStringLiteral("自定义内容名称"));
    panel->cancelEntry();
}

// Null texts get the default message, informative text and button title. Empty strings stay empty,
// except the title, whose empty value still yields the default first button. In every case the
// second button carries the cancel title.
TEST(ConfirmationAlert, TextsAndButtons) {
    const struct {
        const char *name;
        QString message, informative, title;
        QString shownMessage, shownInformative, firstButton;
    } cases[] = {
        {"all null", {}, {}, {}, "确认删除？", "删除后无法恢复。", "删除"},
        {"empty title still says delete, empty message stays empty", "", "", "", "", "", "删除"},
        {"the caller's texts", "清空全部录音？", "录音文件会被删除。", "清空录音", "清空全部录音？",
         "录音文件会被删除。", "清空录音"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LXCCAlert> alert(LXCCDestructiveConfirmationAlert(c.message, c.informative, c.title));
        EXPECT_EQ(alert->messageText(), c.shownMessage);
        EXPECT_EQ(alert->informativeText(), c.shownInformative);
        EXPECT_TRUE(alert->hasDestructiveAction());
        ASSERT_EQ(alert->buttons().size(), 2);
        EXPECT_EQ(alert->buttons()[0]->text(), c.firstButton);
        EXPECT_EQ(alert->buttons()[1]->text(), QStringLiteral("取消"));
    }
}

// Escape is expected to answer like the second, cancelling button and not like the destructive
// first one.
TEST(ConfirmationAlert, ResponsesFromButtonsAndEscape) {
    const struct {
        const char *name;
        int button; // -1: Escape
        int response;
    } cases[] = {
        {"first button", 0, LXCCAlertFirstButtonReturn},
        {"second button", 1, LXCCAlertSecondButtonReturn},
        {"escape", -1, LXCCAlertSecondButtonReturn},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.show();
        QList<int> responses;
        LXCCAlert *alert = LXCCDestructiveConfirmationAlert({}, {}, {});
        // The handler appends each response, so comparing with a one-item list also proves it
        // fired exactly once per click or key.
        alert->beginSheetModalForWindow(&window, [&](int response) { responses << response; });
        EXPECT_TRUE(alert->isVisible());
        // Only checks that the first button's palette carries a valid Button colour once the sheet
        // is shown.
        EXPECT_EQ(alert->buttons()[0]->palette().color(QPalette::Button).isValid(), true);
        if (c.button >= 0)
            alert->buttons()[c.button]->click();
        else
            kittest::key(alert, Qt::Key_Escape);
        EXPECT_EQ(responses, QList<int>{c.response});
    }
}

} // namespace
