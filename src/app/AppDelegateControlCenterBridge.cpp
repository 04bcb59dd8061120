/*
 * Routes the Control Center's connection tests and comparison tools to shared provider and
 * comparison functions. Comparisons that need a transcript are handed local engine B's transcribe
 * function. The recognition comparison also gets the scene label of the last application the user
 * worked in, which `lastUserApplicationSceneLabel` builds from the recorded application and its
 * visible window title. Connection tests return their result and error directly and block the
 * caller.
 */
#include "app/AppDelegate.h"

#include "ondevice/LXLocalBTranscription.h"
#include "providers/LXConnectionTests.h"
#include "settings/LXPolishPrompts.h"

bool AppDelegate::testTranscribeConnectionWithProvider(const QString &provider, const QString &apiKey,
                                                       const QString &baseURL, const QString &model,
                                                       platform::Error *error) {
    // The answer and error come straight from the shared test; because it blocks, the Control
    // Center must call it from a worker thread.
    return LXTestTranscribeConnection(provider, apiKey, baseURL, model, error);
}

bool AppDelegate::testChatConnectionWithProvider(const QString &provider, const QString &apiKey,
                                                 const QString &baseURL, const QString &model,
                                                 platform::Error *error) {
    return LXTestChatConnection(provider, apiKey, baseURL, model, error);
}

void AppDelegate::transcribePolishComparisonAudioURL(const QString &audioPath,
                                                     LXPolishComparisonTranscriptCompletion completion) {
    // Passing `LXLocalBTranscribeWithOptions` as the transcriber makes local engine B produce the
    // raw transcript that the polish comparison then works on.
    LXTranscribePolishComparisonAudio(audioPath, LXLocalBTranscribeWithOptions, std::move(completion));
}

void AppDelegate::runPolishComparisonWithTranscript(const QString &transcript, const QString &provider,
                                                    const QString &model, const QString &styleIdentifier,
                                                    double temperature,
                                                    LXPolishComparisonCompletion completion) {
    LXRunPolishComparison(transcript, provider, model, styleIdentifier, temperature, std::move(completion));
}

void AppDelegate::runRecognitionComparisonWithProvider(const QString &provider, const QString &audioPath,
                                                       LXRecognitionComparisonProgress progress,
                                                       LXRecognitionComparisonCompletion completion) {
    // The scene label is computed once, at call time, and passed by value, so a later change of
    // the last user application does not affect a comparison already started.
    LXRunRecognitionComparison(provider, audioPath, lastUserApplicationSceneLabel(),
                               LXLocalBTranscribeWithOptions, std::move(progress), std::move(completion));
}

QString AppDelegate::lastUserApplicationSceneLabel() const {
    // No application recorded yet gives the generic label.
    if (!lastUserApplication_)
        return LXGenericSceneLabel();
    const platform::RunningApplication &application = *lastUserApplication_;
    // The label comes from the trimmed display name, the bundle identifier and the window title
    // visible now. When these produce an empty label, the generic one is returned, so the result
    // is never empty.
    const QString label =
        LXContextLabelForApplication(application.localizedName.trimmed(), application.bundleIdentifier,
                                     platform::Workspace::shared().visibleWindowTitle(application));
    return label.isEmpty() ? LXGenericSceneLabel() : label;
}
