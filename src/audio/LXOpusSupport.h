#pragma once

// Helpers shared by the two Opus encoders; not for use outside them.

#include "platform/Error.h"

#include <QByteArray>
#include <QVariantMap>

struct OggOpusComments;
struct OggOpusEnc;

// The comment block with the default and accepted tags of `metadata`; null on failure.
OggOpusComments *LXOpusCreateComments(const QVariantMap &metadata);
// A text trimmed and cut to 200 UTF-16 units; the empty text for anything else.
QString LXOpusSafeMetadataValue(const QVariant &value);
// The accepted tags as they will be written (defaults included), for inspection.
QVariantMap LXOpusEffectiveTags(const QVariantMap &metadata);
// Application VoIP, 24000 bit/s, VBR on, complexity 8, 20 ms frames, stopping at the first
// refusal.
bool LXOpusConfigureEncoder(OggOpusEnc *encoder, platform::Error *error);
// Every page the encoder can hand out now; `flush` closes the page under construction.
QByteArray LXOpusDrainPages(OggOpusEnc *encoder, bool flush);
// Hands `bytes` of normalized PCM16 (a whole number of samples) to the encoder; the
// library's status.
int LXOpusWritePCM16(OggOpusEnc *encoder, const char *pcm, qsizetype bytes);
// The library's text for a status.
QString LXOpusStatusText(int status);
