/*
 * Decides whether a running application may receive dictated text, derives the scene label for a
 * dictation, and builds the history context of a new dictation from current settings. A caller
 * first tests the front application with LXIsUserApplicationCandidate and passes that verdict to
 * LXDictationSceneLabel, which then falls back to the last application that passed.
 * LXMakeDictationHistoryContext takes its provider and model labels from membership, raw mode and
 * stored defaults, and its level title from the stored polish level.
 */
#include "session/LXDictationContext.h"

#include "pipeline/LXPipelineHistoryContext.h"
#include "platform/Defaults.h"
#include "providers/LXRecognizerPredicates.h"
#include "settings/LXCustomPolishStyles.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

namespace {

// Desktop-shell components that take the focus now and then but never text.
bool isDesktopShellComponent(const QString &bundleIdentifier) {
    // Only these two identifiers match; any other identifier, including an empty one, is not
    // treated as a shell component.
    return bundleIdentifier == QStringLiteral("com.apple.systemuiserver") ||
           bundleIdentifier == QStringLiteral("com.apple.dock");
}

// Used for both the transcription and the polish provider of a member session, so both history
// columns show the same label.
const QString kMemberLabel = QStringLiteral("Brindlecove 会员");
const QString kSkipped = QStringLiteral("已跳过");

} // namespace

bool LXIsUserApplicationCandidate(const std::optional<platform::RunningApplication> &application,
                                  qint32 ownProcessIdentifier, platform::Workspace &workspace) {
    // A missing application or a non-positive process identifier fails before the workspace is
    // asked anything.
    if (!application || application->processIdentifier <= 0)
        return false;
    if (application->processIdentifier == ownProcessIdentifier)
        return false;
    // Asked only after the cheap identity tests; an application that has exited since it was
    // observed is rejected here.
    if (workspace.isTerminated(application->processIdentifier))
        return false;
    return !isDesktopShellComponent(application->bundleIdentifier);
}

QString LXPolishLevelMenuTitle(qint64 level) {
    return LXPresetPolishStyleTitle(level);
}

QString LXDictationSceneLabel(int displayLevel, const std::optional<platform::RunningApplication> &front,
                              bool frontIsCandidate,
                              const std::optional<platform::RunningApplication> &lastUserApplication,
                              platform::Workspace &workspace) {
    // A custom style ignores the application context entirely and gets the generic label even when
    // an application is in front.
    if (displayLevel == LXPolishStyleCustomLevel)
        return LXGenericSceneLabel();
    // Example: the dock is in front, so frontIsCandidate is false and the last user application's
    // name, bundle identifier and visible window title label the scene instead.
    const std::optional<platform::RunningApplication> application =
        frontIsCandidate ? front : lastUserApplication;
    // With neither application the label still comes from LXContextLabelForApplication, given
    // three empty strings, rather than from a fixed fallback.
    if (!application)
        return LXContextLabelForApplication(QString(), QString(), QString());
    return LXContextLabelForApplication(application->localizedName.trimmed(), application->bundleIdentifier,
                                        workspace.visibleWindowTitle(*application));
}

std::shared_ptr<LXPipelineHistoryContext> LXMakeDictationHistoryContext(bool memberSession, bool rawMode,
                                                                        const QString &targetApp) {
    QString transcribeProvider, transcribeModel;
    // Membership is tested first, so a member session never shows the stored transcription
    // provider or model.
    if (memberSession) {
        transcribeProvider = kMemberLabel;
        transcribeModel = QStringLiteral("会员转写");
    } else if (LXUsesAppleSpeech()) {
        transcribeProvider = QStringLiteral("apple-speech");
        transcribeModel = LXMacOSSpeechModelName;
    } else {
        transcribeProvider = LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech"));
        transcribeModel = LXDefault(LXTranscribeModelDefaultsKey, LXMacOSSpeechModelName);
    }
    QString polishProvider, polishModel;
    // Raw mode is tested before membership, so a raw member dictation records both polish fields
    // as skipped.
    if (rawMode) {
        polishProvider = polishModel = kSkipped;
    } else if (memberSession) {
        polishProvider = kMemberLabel;
        polishModel = QStringLiteral("会员润色");
    } else {
        polishProvider = LXDefault(LXChatProviderDefaultsKey, QStringLiteral("comfly"));
        polishModel = LXDefault(LXPolishModelDefaultsKey, QStringLiteral("gpt-4o-mini"));
    }
    // The stored level is converted to a display level; a missing setting reads as 0.
    const int level = LXDisplayPolishLevelFromStoredLevel(
        platform::Defaults::standard().integer(LXPolishLevelDefaultsKey).value_or(0));
    // A custom level joins a fixed prefix with the current custom style's title; a preset level
    // uses its menu title.
    const QString levelTitle = level == LXPolishStyleCustomLevel
                                   ? QStringLiteral("自定义风格 · ") + LXCurrentPolishStyleTitle()
                                   : LXPolishLevelMenuTitle(level);
    return std::make_shared<LXPipelineHistoryContext>(transcribeProvider, transcribeModel, polishProvider,
                                                      polishModel, levelTitle, targetApp);
}
