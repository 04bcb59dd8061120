#pragma once

#include "platform/Error.h"
#include "platform/Http.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// Joins a provider base URL and an endpoint path: slashes are stripped from both ends of
// the base, and a path starting "/v1/" loses its "/v1" when the base already ends in
// "/v1". The result is invalid when the joined text is not a URL; an empty base gives the
// bare path, which has no host and fails in the transport.
QUrl LXEndpointURL(const QString &baseURL, const QString &path);

// Both runners block the calling thread until the reply or the request's own timeout and
// are called only from work queues. A 2xx reply gives its body (possibly empty); another
// status gives an error of domain "Brindlecove" with the status as code; a transfer
// failure gives the transport error unchanged.
//
// Error text "API error (<status>): <body as UTF-8, or <binary>>".
std::optional<QByteArray> LXRunDataRequest(const platform::http::Request &request, platform::Error *error);
// Error text "API error (<status>)：<reason>。" with a Chinese reason by status. A refused
// connection to local engine A's loopback port reports that the engine is not running.
std::optional<QByteArray> LXRunRequest(const platform::http::Request &request, const QByteArray &body,
                                       platform::Error *error);

// The reason that LXRunRequest gives for a status outside 2xx.
QString LXHTTPStatusReason(int status);

// False with a 400 error when the key holds a control character (a pasted line break, for
// one): a header must never be split by a stored value.
bool LXAPIKeyIsUsableInHeader(const QString &key, platform::Error *error);
// Sets "Authorization: Bearer <key>"; a key that LXAPIKeyIsUsableInHeader refuses leaves the
// request unchanged.
bool LXSetBearerAuthorization(platform::http::Request &request, const QString &key, platform::Error *error);

// True when the identifier, lower-cased but not trimmed, is "aliyun-qwen".
bool LXProviderIsAliyunQwen(const QString &provider);
