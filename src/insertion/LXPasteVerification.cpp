/*
 * Turns accessibility readings of the keyboard focus into a verdict string saying whether a paste
 * landed, then maps that verdict onto a delivery result. LXCapturePasteFocusSnapshot is called
 * once before and once after the paste keystroke. Each call fills a QVariantMap with
 * frontmost-application, trust and focused-element keys. LXVerifyPasteFocusSnapshots reads the two
 * maps through flag, comparing fingerprints, value lengths, value text and the text before the
 * caret, and returns the first verdict whose conditions hold.
 * LXPasteDeliveryResultForVerificationVerdict groups verdicts into Verified, DeliveredUnverified
 * or Rejected, and the identifier and success helpers build on that grouping.
 */
#include "insertion/LXPasteVerification.h"

#include "platform/Json.h"

#include <QStringList>

namespace {

using platform::AccessibilityError::Failure;
using platform::json::isNumber;

// Snapshot flags are booleans or the integers 0 and 1, as the paste log records them.
bool flag(const LXPasteFocusSnapshot &snapshot, const QString &key) {
    // Booleans are read directly. Every other value must pass isNumber and be non-zero, so 1 and
    // true both mean set, while 0 and false do not.
    const QVariant value = snapshot.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return isNumber(value) && value.toLongLong() != 0;
}

// Only a genuine QString counts; a number or byte array that QVariant could convert to text is
// rejected.
bool isText(const QVariant &value) {
    return value.typeId() == QMetaType::QString;
}

// Copies the focused element's readings into the snapshot. An optional reading the element lacks
// leaves its key absent, and later checks such as contains("valueLength") rely on that. The PID is
// zeroed when its lookup reported an error, so a failed lookup never matches the target.
void recordFocusedElement(LXPasteFocusSnapshot &snapshot, const platform::FocusedElement &element,
                          qint32 processIdentifier) {
    // Kept below 2^53 so the number survives JSON readers that use doubles.
    snapshot["elementFingerprint"] = static_cast<qint64>(element.fingerprint & ((quint64(1) << 53) - 1));
    snapshot["focusedPID"] = element.processIdentifierError == 0 ? element.processIdentifier : 0;
    snapshot["focusedPIDErrorCode"] = element.processIdentifierError;
    snapshot["focusMatchesTarget"] =
        element.processIdentifierError == 0 && element.processIdentifier == processIdentifier ? 1 : 0;
    snapshot["roleErrorCode"] = element.roleError;
    if (element.role)
        snapshot["role"] = *element.role;
    if (element.subrole)
        snapshot["subrole"] = *element.subrole;
    // An element that does not report enabled is assumed enabled.
    snapshot["enabled"] = element.enabled.value_or(true);
    // Without an explicit editable reading the role decides. For example, AXTextArea with no
    // editable attribute records true. A missing role becomes the empty string, which is not in
    // the list, so it records false.
    snapshot["editable"] =
        element.editable.value_or(LXRoleIsEditableByDefault(element.role.value_or(QString())));
    if (element.valueLength)
        snapshot["valueLength"] = *element.valueLength;
    // The raw value goes under the private key. valueType is recorded only when neither the value
    // nor a length was read.
    if (element.value)
        snapshot[LXPrivatePasteValueKey] = *element.value;
    else if (!element.valueType.isEmpty() && !element.valueLength)
        snapshot["valueType"] = element.valueType;
    // Selection keys are written only as a pair, and negative readings clamp to 0, so the verifier
    // can treat both as non-negative.
    if (element.selectionLocation && element.selectionLength) {
        snapshot["selectionLocation"] = std::max<qint64>(*element.selectionLocation, 0);
        snapshot["selectionLength"] = std::max<qint64>(*element.selectionLength, 0);
    }
}

} // namespace

// Role names compare exactly. Any role not among the three, including the empty string, is not
// editable by default.
bool LXRoleIsEditableByDefault(const QString &role) {
    static const QStringList editableRoles = {"AXTextField", "AXTextArea", "AXComboBox"};
    return editableRoles.contains(role);
}

// Builds one snapshot. Target and frontmost keys are written before any early return, so the
// verifier's targetFrontmost checks have data on every snapshot. Focus is looked up in the target
// application first and system-wide second. Each attempt's error code is stored so
// LXFocusSnapshotHasKnownUnobservableFocusError can tell why focus was missing.
LXPasteFocusSnapshot LXCapturePasteFocusSnapshot(qint32 processIdentifier, platform::Workspace &workspace,
                                                 platform::Accessibility &accessibility) {
    LXPasteFocusSnapshot snapshot;
    const bool trusted = accessibility.isProcessTrusted();
    const auto front = workspace.frontmostApplication();
    snapshot["targetPID"] = processIdentifier;
    snapshot["accessibilityTrusted"] = trusted ? 1 : 0;
    snapshot["frontmostPID"] = front ? front->processIdentifier : 0;
    // An empty rather than null string keeps the key a string when no application is frontmost.
    snapshot["frontmostBundleID"] = front ? front->bundleIdentifier : QString("");
    snapshot["targetFrontmost"] = front && front->processIdentifier == processIdentifier ? 1 : 0;
    // Without a positive PID or accessibility trust, no focus query is made and no focus error
    // codes are written. As a result, LXFocusSnapshotHasKnownUnobservableFocusError returns false
    // for such a snapshot.
    if (processIdentifier <= 0 || !trusted) {
        snapshot["focusAvailable"] = false;
        snapshot["focusError"] = QStringLiteral("invalid-target-or-untrusted");
        return snapshot;
    }
    // If the lookup leaves the out-parameter untouched, the error still reads as Failure.
    int applicationError = Failure;
    auto element = accessibility.focusedElementOfApplication(processIdentifier, &applicationError);
    snapshot["applicationFocusErrorCode"] = applicationError;
    if (element) {
        snapshot["focusSource"] = QStringLiteral("application");
    } else {
        int systemWideError = Failure;
        element = accessibility.systemWideFocusedElement(&systemWideError);
        snapshot["systemWideFocusErrorCode"] = systemWideError;
        if (!element) {
            // Both lookups failed; focusErrorCode carries the application-level error, not the
            // system-wide one.
            snapshot["focusErrorCode"] = applicationError;
            snapshot["focusAvailable"] = false;
            return snapshot;
        }
        snapshot["focusSource"] = QStringLiteral("system-wide");
    }
    snapshot["focusErrorCode"] = 0;
    snapshot["focusAvailable"] = true;
    recordFocusedElement(snapshot, *element, processIdentifier);
    return snapshot;
}

QString LXNormalizedPasteVerificationText(const QVariant &text) {
    if (!isText(text))
        return QString("");
    QString normalized = text.toString();
    // "\r\n" must be replaced before a lone "\r", otherwise "a\r\nb" would become "a\n\nb".
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QChar('\r'), QChar('\n'));
    normalized.replace(QChar(0x2028), QChar('\n'));
    return normalized;
}

// Checks that the text just left of the caret in the after value ends with the pasted text, with
// line breaks normalized on both sides. It requires an editable after snapshot, the private value
// as text and a selectionLocation. An empty paste never confirms.
bool LXAfterSnapshotContainsPasteImmediatelyBeforeCaret(const LXPasteFocusSnapshot &after,
                                                        const QString &pastedText) {
    const qsizetype n = pastedText.size();
    if (!flag(after, "editable") || n == 0)
        return false;
    const QVariant value = after.value(LXPrivatePasteValueKey);
    if (!isText(value) || !after.contains("selectionLocation"))
        return false;
    const QString text = value.toString();
    // The caret is clamped to the value's length, so a location past the end reads from the end.
    const qint64 caret = std::min<qint64>(after.value("selectionLocation").toLongLong(), text.size());
    const QString needle = LXNormalizedPasteVerificationText(pastedText);
    if (needle.isEmpty() || caret <= 0)
        return false;
    // Only a window of 2n+32 characters before the caret is searched; normalizing the tail can
    // only shorten it. Example: pasting "hi" (n = 2) with the caret at 100 gives a window of 36
    // covering characters 64..99. With the caret at 10 the window shrinks to 10 and starts at 0.
    const qint64 window = std::min<qint64>(caret, 2 * qint64(n) + 32);
    const QString tail = text.mid(caret - window, window);
    return LXNormalizedPasteVerificationText(tail).endsWith(needle);
}

// True only when focus was unavailable and both lookup codes are NoValue or APIDisabled. A missing
// code counts as not unobservable.
bool LXFocusSnapshotHasKnownUnobservableFocusError(const LXPasteFocusSnapshot &snapshot) {
    if (flag(snapshot, "focusAvailable"))
        return false;
    const auto unobservable = [&](const char *key) {
        const QVariant code = snapshot.value(key);
        if (!isNumber(code))
            return false;
        const qint64 value = code.toLongLong();
        return value == platform::AccessibilityError::NoValue ||
               value == platform::AccessibilityError::APIDisabled;
    };
    return unobservable("applicationFocusErrorCode") && unobservable("systemWideFocusErrorCode");
}

// Returns the first matching verdict, so the order of checks is the rule. A failed event sequence,
// or a target that was not frontmost before, always wins. Next, text before the caret can confirm
// even when the before snapshot was unusable or the element changed. Then unobservable focus gives
// delivered-unverified, and losing frontmost status gives target-changed-after-event. Only after
// that do the focus and editability checks reject, and finally value content and length decide.
QString LXVerifyPasteFocusSnapshots(const LXPasteFocusSnapshot &before, const LXPasteFocusSnapshot &after,
                                    const QString &pastedText, bool eventSequenceSucceeded) {
    const bool beforeUsable =
        flag(before, "focusAvailable") && flag(before, "focusMatchesTarget") && flag(before, "editable");
    // Fingerprints compare as QVariant values; a fingerprint missing on either side means the
    // element is not the same.
    const bool sameElement = before.contains("elementFingerprint") && after.contains("elementFingerprint") &&
                             before.value("elementFingerprint") == after.value("elementFingerprint");
    const bool trusted = flag(before, "accessibilityTrusted") && flag(after, "accessibilityTrusted");
    const bool unobservableBefore = LXFocusSnapshotHasKnownUnobservableFocusError(before);
    const bool unobservableAfter = LXFocusSnapshotHasKnownUnobservableFocusError(after);
    const bool afterFrontmost = flag(after, "targetFrontmost");

    if (!eventSequenceSucceeded)
        return QStringLiteral("event-sequence-failed");
    if (!flag(before, "targetFrontmost"))
        return QStringLiteral("target-not-frontmost-before");
    // Content confirmation is tried only when the same-element path is unavailable. When that path
    // is usable, the content and length checks below decide instead.
    if ((!beforeUsable || !sameElement) && afterFrontmost && flag(after, "focusAvailable") &&
        flag(after, "focusMatchesTarget") &&
        LXAfterSnapshotContainsPasteImmediatelyBeforeCaret(after, pastedText))
        return QStringLiteral("confirmed-by-post-paste-content");
    // Needs trust in both snapshots, the target frontmost after the event, and focus that
    // accessibility could not report after the paste.
    if (trusted && afterFrontmost && unobservableAfter && (unobservableBefore || beforeUsable))
        return QStringLiteral("delivered-unverified-by-event-sequence");
    // The target lost frontmost status after the event, but before the paste it was either usable
    // or unobservable while trusted. This maps to DeliveredUnverified, not Rejected.
    if (!afterFrontmost && (beforeUsable || (trusted && unobservableBefore)))
        return QStringLiteral("target-changed-after-event");
    if (!flag(before, "focusAvailable"))
        return QStringLiteral("focus-unavailable-before");
    if (!flag(before, "focusMatchesTarget"))
        return QStringLiteral("focus-outside-target-before");
    if (!flag(before, "editable"))
        return QStringLiteral("focus-not-editable-before");
    if (!flag(after, "focusAvailable"))
        return QStringLiteral("focus-unavailable-after");
    if (!flag(after, "focusMatchesTarget"))
        return QStringLiteral("focus-outside-target-after");
    if (!flag(after, "editable"))
        return QStringLiteral("focus-not-editable-after");
    if (!sameElement)
        return QStringLiteral("focused-element-changed");
    // From here both snapshots show the same editable element focused in the target, but without
    // both lengths nothing can be measured.
    if (!before.contains("valueLength") || !after.contains("valueLength"))
        return QStringLiteral("unconfirmed-value-unavailable");

    const quint64 l0 = before.value("valueLength").toULongLong();
    const quint64 l1 = after.value("valueLength").toULongLong();
    const quint64 n = static_cast<quint64>(pastedText.size());
    const QVariant v0 = before.value(LXPrivatePasteValueKey);
    const QVariant v1 = after.value(LXPrivatePasteValueKey);
    // Any change of the value text confirms the paste, whatever the lengths say.
    if (isText(v0) && isText(v1) && v0.toString() != v1.toString())
        return QStringLiteral("confirmed-by-value-content-change");
    // With a selection the paste replaces it, so the expected length is l0 - s + n; s is clamped
    // to l0 so the subtraction cannot wrap. Example: l0 = 10, s = 4, n = 3 gives 9. Then l1 = 9
    // confirms by length, l1 = 10 reports no change, and any other l1 confirms by change. When
    // expected equals l0, as when 3 selected characters are replaced by 3, an unchanged length
    // gives unconfirmed-unexpected-value-length.
    if (before.contains("selectionLength")) {
        const quint64 s = std::min<quint64>(before.value("selectionLength").toULongLong(), l0);
        const quint64 expected = l0 - s + n;
        if (l1 == expected && expected != l0)
            return QStringLiteral("confirmed-by-value-length");
        if (l1 == l0 && expected != l0)
            return QStringLiteral("no-value-change-observed");
        if (l1 != l0)
            return QStringLiteral("confirmed-by-value-change");
        return QStringLiteral("unconfirmed-unexpected-value-length");
    }
    // Without selection data the paste is taken as a pure insertion. l0 + n confirms by length,
    // and an unchanged length with a non-empty paste means nothing happened.
    if (l1 == l0 + n && n > 0)
        return QStringLiteral("confirmed-by-value-length");
    if (l1 == l0 && n > 0)
        return QStringLiteral("no-value-change-observed");
    if (l1 != l0)
        return QStringLiteral("confirmed-by-value-change");
    // Reached only when the length is unchanged and the pasted text is empty.
    return QStringLiteral("unconfirmed-selection-unavailable");
}

// Every verdict starting with "confirmed-" is Verified and the two listed verdicts are
// DeliveredUnverified. Any other string, including an unknown or empty one, is Rejected.
LXPasteDeliveryResult LXPasteDeliveryResultForVerificationVerdict(const QString &verdict) {
    if (verdict.startsWith(QStringLiteral("confirmed-")))
        return LXPasteDeliveryResult::Verified;
    if (verdict == QStringLiteral("delivered-unverified-by-event-sequence") ||
        verdict == QStringLiteral("target-changed-after-event"))
        return LXPasteDeliveryResult::DeliveredUnverified;
    return LXPasteDeliveryResult::Rejected;
}

QString LXPasteDeliveryResultIdentifier(LXPasteDeliveryResult result) {
    switch (result) {
    case LXPasteDeliveryResult::Verified:
        return QStringLiteral("verified");
    case LXPasteDeliveryResult::DeliveredUnverified:
        return QStringLiteral("delivered-unverified");
    // default covers Rejected and any value outside the enum.
    default:
        return QStringLiteral("rejected");
    }
}

// DeliveredUnverified does not count as success here.
bool LXPasteVerificationVerdictIsSuccess(const QString &verdict) {
    return LXPasteDeliveryResultForVerificationVerdict(verdict) == LXPasteDeliveryResult::Verified;
}
