#pragma once

#include "fakes/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QStringList>

#include <deque>
#include <mutex>

namespace fakes {

// The account service under "/api" on 127.0.0.1. It keeps one account with a password,
// a pair of tokens it rotates on refresh, and checks every request against what the
// service demands of a client: the device header on every request, equal to the
// "device_id" of a JSON body; a bearer token only on "me/", "member/" and "auth/logout";
// JSON bodies that parse as objects; the task-session header on hosted transcription.
// Deviations are listed in problems(). Paths below are relative to "/api/".
class FakeAccountService {
public:
    FakeAccountService();

    // The base URL a client is given: "http://127.0.0.1:<port>/api".
    QString baseURL() const;
    QList<FakeRequest> requests() const;
    // The requests to one path, in order.
    QList<FakeRequest> requestsTo(const QString &path) const;
    // The paths requested, in order.
    QStringList paths() const;
    QStringList problems() const;
    void dropNextRequests(int count) { server_.dropNextRequests(count); }

    void setPassword(const QString &email, const QString &password);
    // The tokens the service currently accepts (the refresh token buys a new pair).
    void setTokens(const QString &access, const QString &refresh);
    QString accessToken() const;
    // The current access token is answered with "TOKEN_EXPIRED" until a refresh.
    void expireAccessToken();
    void setMembership(const QJsonObject &membership);
    void setDevices(const QJsonArray &devices);
    void setRecoveryRequests(const QJsonArray &requests);

    // Answers every later request to that path with this reply, in place of the service's
    // own behaviour.
    void replyTo(const QString &path, FakeResponse response);
    // Answers only the next request to that path (several queue up).
    void replyOnceTo(const QString &path, FakeResponse response);

    // A sign-in reply holding both tokens, the e-mail and the membership object.
    static QByteArray signInReply(const QString &email, const QString &access, const QString &refresh,
                                  const QJsonObject &membership = {});
    // {"status": status, "message": message} with that HTTP status.
    static FakeResponse errorReply(int httpStatus, const QString &status, const QString &message);

    static inline const QString kCode = QStringLiteral("246810");

private:
    FakeResponse handle(const FakeRequest &request);
    FakeResponse serve(const QString &path, const FakeRequest &request, const QJsonObject &body);
    FakeResponse signIn(const QString &email);
    void checkHeaders(const QString &path, const FakeRequest &request, const QJsonObject &body);

    mutable std::mutex mutex_;
    QStringList problems_;
    QMap<QString, QString> passwords_;
    QString access_ = QStringLiteral("access-1");
    QString refresh_ = QStringLiteral("refresh-1");
    bool accessExpired_ = false;
    int rotation_ = 1;
    int taskSessions_ = 0;
    QJsonObject membership_;
    QJsonArray devices_;
    QJsonArray recoveryRequests_;
    QMap<QString, FakeResponse> fixed_;
    QMap<QString, std::deque<FakeResponse>> once_;
    FakeHttpServer server_;
};

} // namespace fakes
