#pragma once

#include "platform/Error.h"
#include "platform/Queues.h"

#include <QString>

#include <functional>
#include <optional>

// What the polish and recognition comparisons share.

// Local engine B with explicit hint switches: (audio file, model, scene label, scene hints
// on, dictionary hints on, error) gives the transcript, or null with the error. The
// application hands in the engine's transcription; tests hand in their own.
using LXLocalBTranscriptionWithOptions =
    std::function<QString(const QString &audioPath, const QString &model, const QString &sceneLabel,
                          bool includeScene, bool includeDictionary, platform::Error *error)>;

// The concurrent queue on which the comparison runs block, one task per run.
platform::WorkQueue &LXComparisonQueue();

// Whether the path names an existing file (an empty path never does).
bool LXComparisonAudioFileExists(const QString &audioPath);

// The error an operation filled in, or none when it left the out-parameter untouched.
std::optional<platform::Error> LXComparisonFailure(const platform::Error &error);
