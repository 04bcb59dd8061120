#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// What the Volcengine streaming recognizer is told when a stream opens: the resource, the
// credential headers of the upgrade and the full client request. Stateless; callable from
// any thread.

// The "X-Api-Resource-Id" of a model: a model beginning with "volc." is its own id (trimmed,
// lower-cased); one containing "1.0" or "bigmodel" uses the big-model resource; anything
// else, also empty, the seed resource.
QString LXVolcengineResourceIDForModel(const QString &model);

// The header fields of the WebSocket upgrade. A new-style API key goes as "X-Api-Key"; a
// legacy access token goes with its APP ID as "X-Api-Access-Key" and "X-Api-App-Key".
QMap<QString, QString> LXVolcengineHandshakeHeaders(const QString &appID, const QString &accessToken,
                                                    const QString &model,
                                                    const QString &connectionIdentifier);

// The full client request. Corrections and hot words share one budget of 32 entries and 240
// UTF-16 units, corrections first; what is taken goes into "request"."corpus"."context" as a
// compact JSON string.
QJsonObject LXVolcengineRealtimeRequestPayloadWithHintsAndTransport(
    const QStringList &hotwords, const QMap<QString, QString> &correctionWords, bool usesOggOpus);
QJsonObject LXVolcengineRealtimeRequestPayloadWithHints(const QStringList &hotwords,
                                                        const QMap<QString, QString> &correctionWords);
QJsonObject LXVolcengineRealtimeRequestPayload(const QStringList &hotwords);
