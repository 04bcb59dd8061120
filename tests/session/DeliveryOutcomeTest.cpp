/*
 * Checks how LXDeliveryOutcomeFor turns a delivery plan, an insertion status, a paste result and a
 * verdict string into the outcome fields that are reported. A table of cases walks the
 * combinations, and each case names itself in any failure message. A second test checks that the
 * error text depends on the plan.
 */
#include "session/LXDeliveryOutcome.h"

#include <gtest/gtest.h>

namespace {

using S = LXTextInsertionStatus;
using R = LXPasteDeliveryResult;

TEST(DeliveryOutcome, StatusesPasteFieldsAndReasons) {
    const LXDeliveryPlan paste{true, true, false, true};
    const LXDeliveryPlan copyOnly{false, false, false, false};
    const LXDeliveryPlan noTarget{true, false, false, false};
    const LXDeliveryPlan noAccessibility{true, false, true, true};
    // A null QVariant is what pasteSuccess must equal when no paste outcome is reported. It is not
    // the same value as false, so copy-only and unverified cases can be told apart from failed
    // pastes.
    const QVariant null = QVariant::fromValue(nullptr);
    struct Case {
        const char *name;
        LXDeliveryPlan plan;
        S status;
        R result;
        QString verdict;
        bool success;
        QString insertion;
        QVariant pasteSuccess;
        QString delivery;
        QString reason;
    };
    // The insertion status outweighs the paste result. "restore and rewrite failed" pairs
    // R::Verified with a failed outcome, while "restore failed, text written back" with the same
    // result succeeds. A failed copy-only write keeps delivery "copied" and a null pasteSuccess.
    const Case cases[] = {
        {"verified paste", paste, S::PastedWithoutRestore, R::Verified, "", true, "已插入", true, "verified",
         ""},
        {"unverified paste", paste, S::PastedWithoutRestore, R::DeliveredUnverified, "", true,
         "已投递，未验证", null, "delivered-unverified", ""},
        {"copy only", copyOnly, S::CopiedOnly, R::Rejected, "", true, "已复制", null, "copied", ""},
        {"restore failed, text written back", paste, S::PastedRestoreFailedTextWrittenBack, R::Verified, "",
         true, "已插入", true, "verified", ""},
        {"rejected, target changed", paste, S::PasteFailed, R::Rejected, "target-changed-before-paste", false,
         "插入失败", false, "rejected", "输入位置已改变"},
        {"rejected, target changed before command", paste, S::PasteFailed, R::Rejected,
         "target-changed-before-command", false, "插入失败", false, "rejected", "输入位置已改变"},
        {"clipboard changed first", paste, S::ClipboardChangedBeforePaste, R::Rejected, "", false, "插入失败",
         false, "rejected", "剪贴板已变化"},
        {"clipboard write failed", paste, S::ClipboardWriteFailed, R::Rejected, "", false, "插入失败", false,
         "rejected", "文字尚未复制"},
        {"restore and rewrite failed", paste, S::PastedRestoreFailed, R::Verified, "", false, "插入失败",
         false, "rejected", "文字尚未复制"},
        {"no target", noTarget, S::PasteFailed, R::Rejected, "", false, "插入失败", false, "rejected",
         "未找到输入框"},
        {"copy only but the write failed", copyOnly, S::ClipboardWriteFailed, R::Rejected, "", false,
         "插入失败", null, "copied", "文字尚未复制"},
        {"no accessibility", noAccessibility, S::PasteFailed, R::Rejected, "", false, "插入失败", false,
         "rejected", "文字未粘贴"},
    };
    // Each field is compared on its own, so one failing case reports every mismatched field rather
    // than stopping at the first.
    for (const auto &c : cases) {
        const auto outcome = LXDeliveryOutcomeFor(c.plan, c.status, c.result, c.verdict);
        EXPECT_EQ(outcome.success, c.success) << c.name;
        EXPECT_EQ(outcome.insertionStatus, c.insertion) << c.name;
        EXPECT_EQ(outcome.pasteSuccess, c.pasteSuccess) << c.name;
        EXPECT_EQ(outcome.pasteDeliveryStatus, c.delivery) << c.name;
        EXPECT_EQ(outcome.failureReason, c.reason) << c.name;
    }
}

// The noAccessibility plan differs from the paste plan only in its second and third flags. With
// the same status and result, that alone switches the message.
TEST(DeliveryOutcome, ErrorTextNamesTheMissingPermission) {
    EXPECT_EQ(LXDeliveryOutcomeFor({true, false, true, true}, S::PasteFailed, R::Rejected, "").errorMessage,
              "未授予辅助功能权限，无法自动粘贴。");
    EXPECT_EQ(LXDeliveryOutcomeFor({true, true, false, true}, S::PasteFailed, R::Rejected, "").errorMessage,
              "未完成自动粘贴，文字可手动复制。");
}

} // namespace
