#pragma once

#include "platform/Error.h"
#include "providers/LXComparisonSupport.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The recognition comparison: one test recording transcribed four times by one provider,
// once for each combination of the two hint sources (the scene of the front application
// and the personal dictionary), so that the user sees what the hints change. Errors of
// its own are in this domain.
inline const QString LXRecognitionComparisonErrorDomain = QStringLiteral("Brindlecove.RecognitionComparison");

struct LXRecognitionComparisonVariant {
    QString identifier;
    QString title;
    bool includeScene = false;
    bool includeDictionary = false;
};

// "none" 无提示, "scene" 仅场景, "dictionary" 仅个人词典, "both" 场景 + 个人词典: the order
// of every run.
const QList<LXRecognitionComparisonVariant> &LXRecognitionComparisonVariants();

struct LXRecognitionComparisonResult {
    QString identifier;
    QString title;
    // The recognizer's final wait when it measured one, else the whole elapsed time; >= 0.
    double seconds = 0;
    // Trimmed; empty when there is none.
    QString transcript;
    // The variant's error message; empty when it succeeded.
    QString error;
    // The scene term that the scene-on variants send; the same in every result.
    QString scene;
};

using LXRecognitionComparisonProgress =
    std::function<void(const QString &identifier, const QString &title, int index, int count)>;
using LXRecognitionComparisonCompletion = std::function<void(
    const QList<LXRecognitionComparisonResult> &results, const std::optional<platform::Error> &error)>;

// The four variants for a canonical provider id, one after another, blocking (never on the
// main thread: the streaming recognizers answer there). "aliyun-qwen" and
// "volcengine-doubao" replay the recording in real time through their realtime
// recognizers, "lx-local-b" goes to local engine B; any other provider, a missing key or an
// unsuitable model is an error in each result, and the next variant still runs. The model,
// base URL and key are the provider's stored ones. `progress`, when set, is called on the
// worker before each variant with its 1-based index and the count 4.
QList<LXRecognitionComparisonResult>
LXRecognitionComparisonResults(const QString &provider, const QString &audioPath, const QString &sceneLabel,
                               const LXLocalBTranscriptionWithOptions &localB,
                               const LXRecognitionComparisonProgress &progress);

// The whole run. Returns at once; the provider id is canonicalised first and an empty scene
// label counts as "通用". Progress and the completion are called on the main thread, in
// order. A missing recording gives the completion an empty list and error 404, without
// any progress; otherwise the completion gets the four results and no error.
void LXRunRecognitionComparison(const QString &provider, const QString &audioPath, const QString &sceneLabel,
                                LXLocalBTranscriptionWithOptions localB,
                                LXRecognitionComparisonProgress progress,
                                LXRecognitionComparisonCompletion completion);
