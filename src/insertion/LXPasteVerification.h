#pragma once

#include "platform/Accessibility.h"
#include "platform/Workspace.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The keyboard focus as seen right before or after a paste; keys and value kinds are those
// the paste log records (integers 0/1 versus booleans show in its JSON).
using LXPasteFocusSnapshot = QVariantMap;

// Holds the text of the focused field for the verdict only; never logged or stored.
inline const QString LXPrivatePasteValueKey = QStringLiteral("_lxPrivateValue");

enum class LXPasteDeliveryResult : int {
    Rejected = 0,
    Verified = 1,
    DeliveredUnverified = 2,
};

// Blocks on accessibility calls; any thread.
LXPasteFocusSnapshot
LXCapturePasteFocusSnapshot(qint32 processIdentifier,
                            platform::Workspace &workspace = platform::Workspace::shared(),
                            platform::Accessibility &accessibility = platform::Accessibility::shared());

// The verdict identifier for a before and an after snapshot. `pastedText` is the clipboard's
// plain text read right before the keystroke; its UTF-16 length is the expected growth.
QString LXVerifyPasteFocusSnapshots(const LXPasteFocusSnapshot &before, const LXPasteFocusSnapshot &after,
                                    const QString &pastedText, bool eventSequenceSucceeded);
bool LXAfterSnapshotContainsPasteImmediatelyBeforeCaret(const LXPasteFocusSnapshot &after,
                                                        const QString &pastedText);
bool LXFocusSnapshotHasKnownUnobservableFocusError(const LXPasteFocusSnapshot &snapshot);
// Line breaks made comparable: "\r\n", then "\r", then U+2028 become "\n". Anything that is
// not text gives the empty string.
QString LXNormalizedPasteVerificationText(const QVariant &text);
LXPasteDeliveryResult LXPasteDeliveryResultForVerificationVerdict(const QString &verdict);
QString LXPasteDeliveryResultIdentifier(LXPasteDeliveryResult result);
bool LXPasteVerificationVerdictIsSuccess(const QString &verdict);
// Whether a role counts as editable when the element does not say.
bool LXRoleIsEditableByDefault(const QString &role);
