// The clipboard manager on the real Qt clipboard (in-process under the offscreen platform):
// the emulated change count must end our ownership on any other write, and a restore must
// bring back every type the user's contents had.
#include "insertion/LXClipboardManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

using Result = LXClipboardRestoreResult;

// The clipboard takes ownership of the QMimeData, so it is not deleted here. The contents carry
// text plus a custom binary type, so a restore must bring back more than text.
void copyAsTheUser() {
    auto *data = new QMimeData;
    data->setText(QStringLiteral("user text ✓"));
    // The size 5 is given explicitly because the bytes begin with a NUL, where construction from a
    // plain C string would stop.
    data->setData(QStringLiteral("application/x-user-binary"), QByteArray("\x00\x01raw", 5));
    QGuiApplication::clipboard()->setMimeData(data);
}

TEST(DesktopClipboard, RestoreBringsBackEveryTypeOfTheUsersContents) {
    copyAsTheUser();
    LXClipboardManager manager;
    const auto transaction = manager.writeTextCapturingPreviousClipboard(QStringLiteral("dictated"));
    ASSERT_TRUE(transaction);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "dictated");
    // Right after its own write the manager still owns the clipboard, so the restore below returns
    // Restored with both the text and the binary type back.
    EXPECT_TRUE(manager.transactionStillOwnsClipboard(transaction));
    EXPECT_EQ(manager.attemptRestoreTransactionIfClipboardIsUnchanged(transaction), Result::Restored);
    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->text(), "user text ✓");
    EXPECT_EQ(now->data(QStringLiteral("application/x-user-binary")), QByteArray("\x00\x01raw", 5));
}

TEST(DesktopClipboard, AnyOtherWriteEndsOwnershipEvenWithTheSameText) {
    struct Case {
        const char *name;
        std::function<void()> otherWrite;
    };
    const std::vector<Case> cases = {
        {"sameText", [] { QGuiApplication::clipboard()->setText(QStringLiteral("dictated")); }},
        {"otherText", [] { QGuiApplication::clipboard()->setText(QStringLiteral("copied")); }},
        {"cleared", [] { QGuiApplication::clipboard()->clear(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        copyAsTheUser();
        LXClipboardManager manager;
        const auto transaction = manager.writeTextCapturingPreviousClipboard(QStringLiteral("dictated"));
        ASSERT_TRUE(transaction);
        c.otherWrite();
        const QString after = QGuiApplication::clipboard()->text();
        EXPECT_FALSE(manager.transactionStillOwnsClipboard(transaction));
        // After another write, a restore returns NotRestored and leaves the clipboard exactly as
        // that write left it.
        EXPECT_EQ(manager.attemptRestoreTransactionIfClipboardIsUnchanged(transaction), Result::NotRestored);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), after);
    }
}

} // namespace
