/*
 * Covers paste verification: the verdict drawn from focus snapshots taken before and after a
 * paste, its mapping to a delivery result, the caret check, and text normalization. It also covers
 * capturing a snapshot through FakeWorkspace and FakeAccessibility. The helpers build snapshots as
 * key maps: field() gives a usable frontmost editable text field, with() edits or removes keys,
 * and unobservable() gives an unreadable focus with one error code for both sources. Each
 * parameterized case drives one verdict, and overlapping cases show which check wins.
 */
#include "support/InsertionDoubles.h"

#include "insertion/LXPasteVerification.h"

#include <gtest/gtest.h>

namespace {

constexpr int kNoValue = platform::AccessibilityError::NoValue;
constexpr int kDisabled = platform::AccessibilityError::APIDisabled;

// A usable focused text field of the target, in front.
LXPasteFocusSnapshot field(const QString &text, qint64 caret, qint64 fingerprint = 7) {
    // The text goes under LXPrivatePasteValueKey with its length beside it; the default
    // fingerprint 7 lets a case mark a different element by passing another number.
    return {{"accessibilityTrusted", 1},  {"targetFrontmost", 1},
            {"focusAvailable", true},     {"focusMatchesTarget", 1},
            {"editable", true},           {"elementFingerprint", fingerprint},
            {"valueLength", text.size()}, {LXPrivatePasteValueKey, text},
            {"selectionLocation", caret}, {"selectionLength", 0}};
}

// An invalid QVariant in changes removes that key, which is how kAbsent deletes fields; any other
// value overwrites.
LXPasteFocusSnapshot with(LXPasteFocusSnapshot snapshot, const QVariantMap &changes) {
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value().isValid())
            snapshot[it.key()] = it.value();
        else
            snapshot.remove(it.key());
    }
    return snapshot;
}

LXPasteFocusSnapshot unobservable(int code, bool frontmost = true) {
    return {{"accessibilityTrusted", 1},
            {"targetFrontmost", frontmost ? 1 : 0},
            {"focusAvailable", false},
            {"applicationFocusErrorCode", code},
            {"systemWideFocusErrorCode", code}};
}

struct VerdictCase {
    const char *name;
    LXPasteFocusSnapshot before, after;
    QString pasted;
    bool sequence;
    QString verdict;
    LXPasteDeliveryResult result;
};

class VerdictTest : public testing::TestWithParam<VerdictCase> {};

// Value cases traced: "abc" to "abX" keeps length 3 but changes content, so it is verified. With
// the private value absent, a length going from 0 to 2 equals the length of "hi" and confirms by
// length, while 0 to 5 confirms only by change. An unchanged "abcd" with a 2-character selection,
// the paste's length, gives unexpected-value-length; a 1-character selection gives
// no-value-change-observed.
TEST_P(VerdictTest, DecidesInOrder) {
    const VerdictCase &c = GetParam();
    const QString verdict = LXVerifyPasteFocusSnapshots(c.before, c.after, c.pasted, c.sequence);
    EXPECT_EQ(verdict, c.verdict);
    EXPECT_EQ(LXPasteDeliveryResultForVerificationVerdict(verdict), c.result);
}

const QVariant kAbsent;
using R = LXPasteDeliveryResult;
// Carries a focusError text but no error code, so it does not count as known unobservable and
// rejects instead of passing as unverified.
const LXPasteFocusSnapshot kUntrusted{{"accessibilityTrusted", 0},
                                      {"targetFrontmost", 1},
                                      {"focusAvailable", false},
                                      {"focusError", "invalid-target-or-untrusted"}};

// In caretAfterPasteNewElement, "hi" right before caret 4 in "abhi" confirms even though the
// fingerprint went from 7 to 99. In caretCheckWithLineBreaks, caret 11 is clamped to the text
// length 10, and the paste normalizes to "line\ntwo", which ends there. That confirms despite the
// before field being not editable. caretAtZero has nothing before the caret, so the not-editable
// check decides.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, VerdictTest,
    testing::Values(
        VerdictCase{"sequenceFailed", field("", 0), field("hi", 2), "hi", false, "event-sequence-failed",
                    R::Rejected},
        VerdictCase{"notFrontBefore", with(field("", 0), {{"targetFrontmost", 0}}), field("hi", 2), "hi",
                    true, "target-not-frontmost-before", R::Rejected},
        VerdictCase{"caretAfterPasteNewElement", field("ab", 2), field("abhi", 4, 99), "hi", true,
                    "confirmed-by-post-paste-content", R::Verified},
        VerdictCase{"caretCheckWithLineBreaks", with(field("", 0), {{"editable", false}}),
                    field("x\nline\u2028two", 11), "line\r\ntwo", true, "confirmed-by-post-paste-content",
                    R::Verified},
        VerdictCase{"caretAtZero", with(field("", 0), {{"editable", false}}), field("hi", 0), "hi", true,
                    "focus-not-editable-before", R::Rejected},
        VerdictCase{"unobservableBoth", unobservable(kNoValue), unobservable(kDisabled), "hi", true,
                    "delivered-unverified-by-event-sequence", R::DeliveredUnverified},
        VerdictCase{"untrustedSnapshots", kUntrusted, kUntrusted, "hi", true, "focus-unavailable-before",
                    R::Rejected},
        VerdictCase{"frontLostAfter", field("", 0), with(field("", 0), {{"targetFrontmost", 0}}), "hi", true,
                    "target-changed-after-event", R::DeliveredUnverified},
        VerdictCase{"focusOutsideBefore", with(field("", 0), {{"focusMatchesTarget", 0}}), field("", 0), "hi",
                    true, "focus-outside-target-before", R::Rejected},
        VerdictCase{"focusGoneAfter", field("", 0), with(unobservable(-25200), {}), "hi", true,
                    "focus-unavailable-after", R::Rejected},
        VerdictCase{"focusOutsideAfter", field("", 0), with(field("", 0), {{"focusMatchesTarget", 0}}), "hi",
                    true, "focus-outside-target-after", R::Rejected},
        VerdictCase{"notEditableAfter", field("", 0), with(field("", 0), {{"editable", false}}), "hi", true,
                    "focus-not-editable-after", R::Rejected},
        VerdictCase{"elementChanged", field("", 0), field("", 0, 8), "hi", true, "focused-element-changed",
                    R::Rejected},
        VerdictCase{"valueUnavailable", with(field("", 0), {{"valueLength", kAbsent}}), field("", 0), "hi",
                    true, "unconfirmed-value-unavailable", R::Rejected},
        VerdictCase{"textChanged", field("abc", 3), field("abX", 3), "hi", true,
                    "confirmed-by-value-content-change", R::Verified},
        VerdictCase{"unchangedWithSelectionOfPasteLength", with(field("abcd", 0), {{"selectionLength", 2}}),
                    field("abcd", 0), "hi", true, "unconfirmed-unexpected-value-length", R::Rejected},
        VerdictCase{"unchangedWithOtherSelection", with(field("abcd", 0), {{"selectionLength", 1}}),
                    field("abcd", 0), "hi", true, "no-value-change-observed", R::Rejected},
        VerdictCase{"passwordGrewByPaste", with(field("", 0), {{LXPrivatePasteValueKey, kAbsent}}),
                    with(field("", 2), {{LXPrivatePasteValueKey, kAbsent}, {"valueLength", 2}}), "hi", true,
                    "confirmed-by-value-length", R::Verified},
        VerdictCase{"passwordGrewOtherwise", with(field("", 0), {{LXPrivatePasteValueKey, kAbsent}}),
                    with(field("", 0), {{LXPrivatePasteValueKey, kAbsent}, {"valueLength", 5}}), "hi", true,
                    "confirmed-by-value-change", R::Verified},
        VerdictCase{"emptyPasteNoSelection", with(field("ab", 2), {{"selectionLength", kAbsent}}),
                    field("ab", 2), "", true, "unconfirmed-selection-unavailable", R::Rejected},
        VerdictCase{"noSelectionNoGrowth", with(field("ab", 2), {{"selectionLength", kAbsent}}),
                    field("ab", 2), "hi", true, "no-value-change-observed", R::Rejected}),
    [](const auto &info) { return std::string(info.param.name); });

// The text is "needle", 100 x's and "tail", 110 characters in all: with the caret at 110 the
// needle is far behind it, while caret 6 sits right after it.
TEST(PasteVerification, CaretCheckLooksOnlyNearTheCaret) {
    const QString pasted = "needle";
    const QString text = "needle" + QString(100, 'x') + "tail";
    // The pasted text far before the caret is not evidence of this paste.
    EXPECT_FALSE(LXAfterSnapshotContainsPasteImmediatelyBeforeCaret(field(text, text.size()), pasted));
    EXPECT_TRUE(LXAfterSnapshotContainsPasteImmediatelyBeforeCaret(field(text, 6), pasted));
    // A caret beyond the text is clamped to its end.
    EXPECT_TRUE(LXAfterSnapshotContainsPasteImmediatelyBeforeCaret(field("a needle", 500), pasted));
    // A non-editable after field is refused even with the needle right before caret 6.
    EXPECT_FALSE(LXAfterSnapshotContainsPasteImmediatelyBeforeCaret(
        with(field("needle", 6), {{"editable", false}}), pasted));
}

TEST(PasteVerification, NormalizationAndUnobservableFocus) {
    // \r\n, a lone \r and U+2028 each become \n; a value that is not a string normalizes to an
    // empty string.
    EXPECT_EQ(LXNormalizedPasteVerificationText(QString("a\r\nb\rc\u2028d")), "a\nb\nc\nd");
    EXPECT_EQ(LXNormalizedPasteVerificationText(QVariant(5)), "");
    EXPECT_TRUE(LXFocusSnapshotHasKnownUnobservableFocusError(unobservable(kNoValue)));
    // Only the listed codes count as known unobservable: NoValue does, -25200 does not.
    EXPECT_FALSE(LXFocusSnapshotHasKnownUnobservableFocusError(unobservable(-25200)));
    EXPECT_FALSE(LXFocusSnapshotHasKnownUnobservableFocusError(kUntrusted));
    // 7 names no result; the test expects it to map to "rejected".
    EXPECT_EQ(LXPasteDeliveryResultIdentifier(static_cast<LXPasteDeliveryResult>(7)), "rejected");
}

class CaptureTest : public testing::Test {
protected:
    void SetUp() override {
        // pid 10 is in front; pid 20 exists so a focused element can belong to another process.
        workspace.addApplication(10, "Editor");
        workspace.addApplication(20, "Other");
        workspace.frontmost = 10;
    }
    doubles::FakeWorkspace workspace;
    doubles::FakeAccessibility accessibility;
};

TEST_F(CaptureTest, ReadsTheTargetsFocusedField) {
    auto element = doubles::textField(10, "héllo", 3);
    // A negative selection location checks the raise to 0 below; "héllo" counts as 5 characters.
    element.selectionLocation = -4;
    accessibility.application = {{element}};
    const auto snapshot = LXCapturePasteFocusSnapshot(10, workspace, accessibility);
    EXPECT_EQ(snapshot["frontmostBundleID"], "Editor");
    EXPECT_EQ(snapshot["targetFrontmost"], 1);
    EXPECT_EQ(snapshot["focusSource"], "application");
    EXPECT_EQ(snapshot["focusMatchesTarget"], 1);
    EXPECT_EQ(snapshot["valueLength"], 5);
    EXPECT_EQ(snapshot[LXPrivatePasteValueKey], "héllo");
    EXPECT_EQ(snapshot["selectionLocation"], 0); // negative locations are raised to 0
}

TEST_F(CaptureTest, FallsBackToTheSystemWideFocusOfAnotherProcess) {
    accessibility.application = {{std::nullopt, kNoValue}};
    // The application source fails with NoValue, so the system-wide element is used. It belongs to
    // pid 20, so it does not match target 10, and the application's error code is still recorded.
    accessibility.systemWide = {{doubles::textField(20, "x", 1)}};
    const auto snapshot = LXCapturePasteFocusSnapshot(10, workspace, accessibility);
    EXPECT_EQ(snapshot["focusSource"], "system-wide");
    EXPECT_EQ(snapshot["applicationFocusErrorCode"], kNoValue);
    EXPECT_EQ(snapshot["focusMatchesTarget"], 0);
}

TEST_F(CaptureTest, NoBusMeansKnownUnobservable) {
    accessibility.application = {{std::nullopt, kDisabled}};
    accessibility.systemWide = {{std::nullopt, kDisabled}};
    // With both sources at APIDisabled, focus is unavailable and the single focusErrorCode makes
    // the snapshot known unobservable.
    const auto snapshot = LXCapturePasteFocusSnapshot(10, workspace, accessibility);
    EXPECT_EQ(snapshot["focusAvailable"], false);
    EXPECT_EQ(snapshot["focusErrorCode"], kDisabled);
    EXPECT_TRUE(LXFocusSnapshotHasKnownUnobservableFocusError(snapshot));
}

TEST_F(CaptureTest, UntrustedOrInvalidTargetStopsEarly) {
    accessibility.trusted = false;
    // When untrusted, both an existing pid and pid 0 stop before either focus source is asked, so
    // no application error code appears.
    for (qint32 pid : {10, 0}) {
        const auto snapshot = LXCapturePasteFocusSnapshot(pid, workspace, accessibility);
        EXPECT_EQ(snapshot["focusError"], "invalid-target-or-untrusted");
        EXPECT_FALSE(snapshot.contains("applicationFocusErrorCode"));
    }
}

TEST_F(CaptureTest, EditableFallsBackToTheRoleWhenTheElementDoesNotSay) {
    auto element = doubles::textField(10, "", 0);
    // With editable unset the role decides: a text-area role counts as editable, a button role
    // does not.
    element.editable.reset();
    element.role = "AXTextArea";
    accessibility.application = {{element}};
    EXPECT_EQ(LXCapturePasteFocusSnapshot(10, workspace, accessibility)["editable"], true);
    element.role = "push button";
    accessibility.application = {{element}};
    EXPECT_EQ(LXCapturePasteFocusSnapshot(10, workspace, accessibility)["editable"], false);
}

} // namespace
