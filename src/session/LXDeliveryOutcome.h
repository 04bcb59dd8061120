#pragma once

#include "insertion/LXPasteVerification.h"
#include "insertion/LXTextInserter.h"

#include <QString>
#include <QVariant>

// What one insertion attempt says before it starts.
struct LXDeliveryPlan {
    bool automaticPasteRequested = false;
    bool pastePossible = false;
    bool accessibilityMissing = false;
    // Whether a paste target was captured.
    bool targetCaptured = false;
};

// How a finished insertion is told: the history's insertion status, the metrics' paste
// fields, the error and the capsule's "复制" reason.
struct LXDeliveryOutcome {
    bool success = false;
    QString insertionStatus;
    // true, false, or null (QVariant of std::nullptr_t) for "not a verified paste".
    QVariant pasteSuccess;
    QString pasteDeliveryStatus;
    // Failure only: the error text (code 2) and the reason shown with "复制".
    QString errorMessage;
    QString failureReason;
};

LXDeliveryOutcome LXDeliveryOutcomeFor(const LXDeliveryPlan &plan, LXTextInsertionStatus status,
                                       LXPasteDeliveryResult deliveryResult, const QString &verdict);
