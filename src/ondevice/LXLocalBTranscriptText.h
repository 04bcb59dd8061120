#pragma once

#include <QByteArray>
#include <QString>

// What local engine B's output becomes before it counts as a transcript.

// Trims, drops empty lines and the engine's log lines, strips a leading bracketed
// timestamp from each line and joins the rest with line breaks. Never null.
QString LXLocalBCleanTranscript(const QString &text);

// Whether the text is only a stock closing phrase or subtitle credit, which engines of
// this kind produce from noise or silence.
bool LXLocalBTranscriptIsStandaloneNonSpeechCredit(const QString &text);

// The "text" of a JSON object reply, the body itself as UTF-8 when it is not a JSON object,
// the empty text otherwise. Never null.
QString LXLocalBTranscriptFromHelperResponseData(const QByteArray &data);
