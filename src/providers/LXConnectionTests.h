#pragma once

#include "platform/Error.h"

#include <QString>

// The smallest real request that proves a provider's settings work, with the values being
// edited: one second of silence for a recognizer, a two-message chat for a polish provider.
// Each goes the way the real client of that provider family goes and passes only on a reply
// that client would accept, so a wrong address that lands on a web page fails with the
// client's protocol error. Input errors are of "BrindlecoveSettingsTest"; every other error
// is the one of the operation called. Both block the calling thread (tens of seconds at
// worst) and must not run on the main thread. A false answer may come without an error.

// How long an upload or chat test waits for the service's reply, in seconds. The program
// always uses this value.
struct LXConnectionTestLimits {
    double replyTimeoutSeconds = 20;
};

// The upload test of an OpenAI-compatible service tries Ogg Opus first and falls back to
// the WAV on a 415, teaching the provider's Opus capability record either way.
bool LXTestTranscribeConnection(const QString &provider, const QString &apiKey, const QString &baseURL,
                                const QString &model, platform::Error *error,
                                const LXConnectionTestLimits &limits = {});

// A built-in provider is tested at its own chat address whatever base URL is passed; only
// a user-defined provider uses the one given.
bool LXTestChatConnection(const QString &provider, const QString &apiKey, const QString &baseURL,
                          const QString &model, platform::Error *error,
                          const LXConnectionTestLimits &limits = {});
