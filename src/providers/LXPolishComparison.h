#pragma once

#include "platform/Error.h"
#include "providers/LXComparisonSupport.h"

#include <QString>

#include <functional>
#include <optional>

// The polish comparison: one raw transcript of a test recording, polished by several
// modules side by side, each with its own provider, model, style and temperature. Errors
// of its own are in this domain.
inline const QString LXPolishComparisonErrorDomain = QStringLiteral("Brindlecove.PolishComparison");

// A module's style: "preset:" and a number (read as a leading integer, clamped to 1...3),
// "custom:" and a custom style's id, anything else preset 1.
struct LXPolishComparisonStyle {
    int level = 1;
    // The custom style's id after "custom:"; null for a preset.
    QString customStyleIdentifier;
};
LXPolishComparisonStyle LXPolishComparisonStyleForIdentifier(const QString &styleIdentifier);

// Polishes the transcript with the given provider, model, style and temperature instead of
// the settings' choice; the scene is always "通用". Blocking, never on the main thread.
// Returns the validated text; null with an error when the inputs, the key, the base URL or
// the style are missing or the request failed; the empty text with error 502 when the
// reply gave no usable text. Nothing is logged.
QString LXPolishWithComparisonConfiguration(const QString &transcript, const QString &provider,
                                            const QString &model, const QString &styleIdentifier,
                                            platform::Error *error, double temperature);

using LXPolishComparisonTranscriptCompletion =
    std::function<void(const QString &transcript, const std::optional<platform::Error> &error)>;
using LXPolishComparisonCompletion =
    std::function<void(const QString &text, double seconds, const std::optional<platform::Error> &error)>;

// The raw transcript of the test recording, always made by local engine B (model
// "lx-asr-b1", scene "通用", no hints) whatever provider is selected. Returns at once; the
// completion runs once on the main thread with the trimmed transcript (never null, may be
// empty with or without an error). A missing recording is error 404 before the engine is
// asked.
void LXTranscribePolishComparisonAudio(const QString &audioPath, LXLocalBTranscriptionWithOptions localB,
                                       LXPolishComparisonTranscriptCompletion completion);

// One module's run. Returns at once; the completion runs once on the main thread with the
// text (the empty text on failure), the elapsed seconds (never negative) and the error.
// Runs started together polish in parallel. A null transcript, provider or model counts as
// empty, a null style as "preset:1"; the temperature is clamped to 0...1.
void LXRunPolishComparison(const QString &transcript, const QString &provider, const QString &model,
                           const QString &styleIdentifier, double temperature,
                           LXPolishComparisonCompletion completion);
