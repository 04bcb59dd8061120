#pragma once

#include "settings/LXRecognitionHints.h"

#include <QString>
#include <QStringList>

// Turning settings into what a recognizer request needs. Pure apart from reading the user
// defaults and the prepared personal dictionary; callable from any thread.

// The value trimmed of white space and line breaks, or the fallback (unchanged) when that
// leaves nothing.
QString LXAliyunTrimmedBaseURL(const QString &value, const QString &fallback);

// The stored text of the first key whose text is not empty (not trimmed), else the fallback.
QString LXDefaultCascade(const QStringList &keys, const QString &fallback);

// The streaming endpoints of the two services for a configured base URL; a blank base URL
// gives the built-in endpoint.
QString LXVolcengineWebSocketURLString(const QString &baseURL);
QString LXAliyunWebSocketURLString(const QString &baseURL);

// Budget of hint entries and characters of both streaming services.
inline constexpr quint32 LXStreamingHintMaxTerms = 32;
inline constexpr quint32 LXStreamingHintMaxCharacters = 240;
// Length limit of the Aliyun recognition context, in UTF-16 units.
inline constexpr qsizetype LXAliyunRecognitionContextMaxLength = 380;

// The Aliyun recognition context: a scene line, a corrections line and a likely-words line,
// as far as the switches allow and the dictionary provides, cut to 380 units.
QString LXAliyunRealtimeRecognitionContextWithOptions(const QString &sceneLabel, bool includeScene,
                                                      bool includeDictionary);
// The same with the switches "aliyunSendSceneContextEnabled" and
// "aliyunSendPersonalDictionaryEnabled" (on when unset).
QString LXAliyunRealtimeRecognitionContext(const QString &sceneLabel);

LXRecognitionHints LXVolcengineRealtimeRecognitionHintsWithOptions(const QString &sceneLabel,
                                                                   bool includeScene, bool includeDictionary);
// The same with "volcengineSendSceneContextEnabled" and
// "volcengineSendPersonalDictionaryEnabled" (on when unset).
LXRecognitionHints LXVolcengineRealtimeRecognitionHints(const QString &sceneLabel);

// Trimmed; when longer than the limit, cut to the limit widened to whole composed
// characters and trimmed again.
QString LXTextLimitedToComposedLength(const QString &text, qsizetype limit);
