#pragma once

#include <QString>

// An error text fit for the history and the metrics file: "处理失败" when blank; a fixed
// advice when the text hints at a credential, a request header or model reasoning;
// otherwise its first line, at most 240 UTF-16 code units, with every key the program
// holds replaced before the cut, so no part of one is left.
QString LXPipelineSafeHistoryErrorMessage(const QString &text);

// Whether the text hints at a credential, a request header or model reasoning, the texts
// that LXPipelineSafeHistoryErrorMessage replaces with its advice.
bool LXPipelineTextHintsAtSecret(const QString &text);

// A finite duration greater than 0 unchanged; anything else 0.
double LXPipelineSafeDuration(double seconds);
