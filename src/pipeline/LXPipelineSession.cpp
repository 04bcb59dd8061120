/*
 * Maps pipeline states to lower-case names and converts session identifiers between UUID and text.
 */
#include "pipeline/LXPipelineSession.h"

QString LXPipelineStateName(LXPipelineState state) {
    switch (state) {
    case LXPipelineState::Idle:
        return QStringLiteral("idle");
    case LXPipelineState::Recording:
        return QStringLiteral("recording");
    case LXPipelineState::Transcribing:
        return QStringLiteral("transcribing");
    case LXPipelineState::Polishing:
        return QStringLiteral("polishing");
    case LXPipelineState::Inserting:
        return QStringLiteral("inserting");
    case LXPipelineState::Cancelled:
        return QStringLiteral("cancelled");
    case LXPipelineState::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

QString LXPipelineSession::identifierString() const {
    if (isNull())
        return QString();
    // QUuid prints lower-case hex; upper-casing gives the 36-character form with four hyphens and
    // no braces.
    return identifier_.toString(QUuid::WithoutBraces).toUpper();
}

QUuid LXPipelineSessionUUID(const QString &identifier) {
    // The length test rejects the 38-character braced form that fromString would also accept.
    // Letter case is not checked.
    return identifier.size() == 36 ? QUuid::fromString(identifier) : QUuid();
}
