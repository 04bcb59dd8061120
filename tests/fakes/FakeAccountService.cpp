/*
 * Fakes the account HTTP service. The FakeHttpServer hands each request to handle, which strips
 * "/api/", parses a JSON body and records deviations in checkHeaders. It then answers from a
 * queued one-off reply, a fixed reply, a token check or serve's built-in behaviour, in that order.
 * All account state (passwords, the token pair, membership, devices and the reply overrides) sits
 * behind mutex_, which every setter takes and which handle holds throughout. Sign-ins and
 * refreshes answer with the current token pair and membership.
 */
#include "fakes/FakeAccountService.h"

#include <QJsonDocument>

namespace fakes {

namespace {

// Every served path starts with this prefix; requestsTo and paths add or strip it, so "me/devices"
// matches the request path "/api/me/devices".
const QByteArray kPrefix = "/api/";

QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Both prefixes are needed because "member/" does not start with "me/". auth/logout is the only
// path outside them that may carry a bearer token.
bool carriesUser(const QString &path) {
    return path.startsWith(QLatin1String("me/")) || path.startsWith(QLatin1String("member/")) ||
           path == QLatin1String("auth/logout");
}

} // namespace

// server_ is declared last, so it is built after all the state handle reads and destroyed before
// that state. The default membership is active with 12 minutes of usage.
FakeAccountService::FakeAccountService()
    : membership_{{"status", "active"},
                  {"expires_at", "2027-01-31T00:00:00Z"},
                  {"usage", QJsonObject{{"minutes", 12}}}},
      server_([this](const FakeRequest &request) { return handle(request); }) {}

QString FakeAccountService::baseURL() const {
    return server_.baseURL() + QStringLiteral("/api");
}

QList<FakeRequest> FakeAccountService::requests() const {
    return server_.requests();
}

QList<FakeRequest> FakeAccountService::requestsTo(const QString &path) const {
    QList<FakeRequest> found;
    for (const FakeRequest &request : requests()) {
        if (request.path() == kPrefix + path.toUtf8())
            found.append(request);
    }
    return found;
}

QStringList FakeAccountService::paths() const {
    QStringList found;
    for (const FakeRequest &request : requests())
        found << QString::fromUtf8(request.path().mid(kPrefix.size()));
    return found;
}

QStringList FakeAccountService::problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

// Only accounts set here or registered through serve can log in with a password. The map's first
// key also chooses which account recovery and refresh sign in.
void FakeAccountService::setPassword(const QString &email, const QString &password) {
    std::lock_guard lock(mutex_);
    passwords_[email] = password;
}

// Clearing accessExpired_ makes the new access token usable at once. rotation_ is left as it is,
// so a later refresh continues its numbering.
void FakeAccountService::setTokens(const QString &access, const QString &refresh) {
    std::lock_guard lock(mutex_);
    access_ = access;
    refresh_ = refresh;
    accessExpired_ = false;
}

QString FakeAccountService::accessToken() const {
    std::lock_guard lock(mutex_);
    return access_;
}

void FakeAccountService::expireAccessToken() {
    std::lock_guard lock(mutex_);
    accessExpired_ = true;
}

void FakeAccountService::setMembership(const QJsonObject &membership) {
    std::lock_guard lock(mutex_);
    membership_ = membership;
}

void FakeAccountService::setDevices(const QJsonArray &devices) {
    std::lock_guard lock(mutex_);
    devices_ = devices;
}

void FakeAccountService::setRecoveryRequests(const QJsonArray &requests) {
    std::lock_guard lock(mutex_);
    recoveryRequests_ = requests;
}

void FakeAccountService::replyTo(const QString &path, FakeResponse response) {
    std::lock_guard lock(mutex_);
    fixed_[path] = std::move(response);
}

void FakeAccountService::replyOnceTo(const QString &path, FakeResponse response) {
    std::lock_guard lock(mutex_);
    once_[path].push_back(std::move(response));
}

// An empty membership object is left out of the reply rather than sent as {}.
QByteArray FakeAccountService::signInReply(const QString &email, const QString &access,
                                           const QString &refresh, const QJsonObject &membership) {
    QJsonObject reply{{"access_token", access}, {"refresh_token", refresh}, {"email", email}};
    if (!membership.isEmpty())
        reply.insert("membership", membership);
    return json(reply);
}

FakeResponse FakeAccountService::errorReply(int httpStatus, const QString &status, const QString &message) {
    return respond(httpStatus, json({{"status", status}, {"message", message}}));
}

// Runs with mutex_ held from handle, for every request under "/api/", including those later
// answered by an override. Each failed check adds its own line, so one request can add several
// problems.
void FakeAccountService::checkHeaders(const QString &path, const FakeRequest &request,
                                      const QJsonObject &body) {
    const QByteArray device = request.header("X-Brindlecove-Device-ID");
    // A missing header reads as empty and fails this check.
    if (!device.startsWith("lxm_"))
        problems_ << path + QStringLiteral(": device header \"%1\"").arg(QString::fromUtf8(device));
    // Compared only when the body has device_id. A non-JSON body reaches here as an empty object,
    // so it is never compared.
    if (body.contains("device_id") && body.value("device_id").toString().toUtf8() != device)
        problems_ << path + QStringLiteral(": body device_id differs from the header");
    if (request.hasHeader("Authorization") && !carriesUser(path))
        problems_ << path + QStringLiteral(": bearer token sent where none belongs");
    // This is checked on the raw bytes, because body is an empty object both for an unparseable
    // body and for one that is not an object.
    if (!request.body.isEmpty() && request.header("Content-Type") == "application/json" &&
        !QJsonDocument::fromJson(request.body).isObject())
        problems_ << path + QStringLiteral(": JSON body is not an object");
    if (request.method == "GET" && !request.body.isEmpty())
        problems_ << path + QStringLiteral(": GET with a body");
}

FakeResponse FakeAccountService::handle(const FakeRequest &request) {
    // Paths outside "/api/" get 404 with an empty body and no header checks.
    if (!request.path().startsWith(kPrefix))
        return respond(404, {});
    const QString path = QString::fromUtf8(request.path().mid(kPrefix.size()));
    const bool isJson = request.header("Content-Type") == "application/json";
    // Only an exact application/json content type is parsed. Anything else leaves body empty, so
    // serve sees an empty email, code and password.
    const QJsonObject body = isJson ? QJsonDocument::fromJson(request.body).object() : QJsonObject();

    std::lock_guard lock(mutex_);
    checkHeaders(path, request, body);
    // One-off replies take precedence over fixed ones, and both take precedence over the token
    // checks, so an override answers a user path whatever token it carries. A drained queue stays
    // in the map empty, and the check falls through.
    if (auto found = once_.find(path); found != once_.end() && !found->empty()) {
        FakeResponse response = found->front();
        found->pop_front();
        return response;
    }
    if (fixed_.contains(path))
        return fixed_.value(path);
    // auth/logout may carry a token but is never refused for it. A missing or wrong bearer gives
    // TOKEN_INVALID even after expireAccessToken; only the exact current token can reach
    // TOKEN_EXPIRED.
    if (carriesUser(path) && path != QLatin1String("auth/logout")) {
        const QByteArray bearer = request.header("Authorization");
        if (bearer != "Bearer " + access_.toUtf8())
            return errorReply(401, "TOKEN_INVALID", "登录已失效，请重新登录");
        if (accessExpired_)
            return errorReply(401, "TOKEN_EXPIRED", "登录已过期");
    }
    return serve(path, request, body);
}

// Called with mutex_ held; it answers with the current token pair, not one made for this email.
FakeResponse FakeAccountService::signIn(const QString &email) {
    return respond(200, signInReply(email, access_, refresh_, membership_));
}

FakeResponse FakeAccountService::serve(const QString &path, const FakeRequest &request,
                                       const QJsonObject &body) {
    const QString email = body.value("email").toString();
    if (path == QLatin1String("auth/email/login-password")) {
        // An unknown email and a wrong password give the same 401.
        if (!passwords_.contains(email) || passwords_.value(email) != body.value("password").toString())
            return errorReply(401, "INVALID_CREDENTIALS", "邮箱或密码错误");
        return signIn(email);
    }
    // Any email signs in with kCode, whether or not it is known.
    if (path == QLatin1String("auth/email/login-code")) {
        if (body.value("code").toString() != kCode)
            return errorReply(400, "CODE_INVALID", "验证码错误");
        return signIn(email);
    }
    if (path == QLatin1String("auth/email/register-password")) {
        if (body.value("code").toString() != kCode)
            return errorReply(400, "CODE_INVALID", "验证码错误");
        // Registration stores or overwrites the password, so the account can then log in with it.
        passwords_[email] = body.value("password").toString();
        return signIn(email);
    }
    if (path == QLatin1String("auth/recovery/start"))
        return respond(200, json({{"recovery_token", "recovery-1"}, {"status", "pending"}}));
    if (path == QLatin1String("auth/recovery/complete")) {
        if (body.value("recovery_token").toString() != QLatin1String("recovery-1"))
            return errorReply(400, "RECOVERY_INVALID", "找回请求已失效");
        // QMap keeps its keys ordered, so with several accounts the alphabetically first email is
        // recovered; with none, a fixed default account is used.
        const QString account =
            passwords_.isEmpty() ? QStringLiteral("member@example.com") : passwords_.firstKey();
        passwords_[account] = body.value("password").toString();
        return signIn(account);
    }
    // Example: from the initial access-1/refresh-1, a refresh with refresh-1 raises rotation_ to 2
    // and issues access-2/refresh-2. Sending refresh-1 again then gives TOKEN_INVALID.
    if (path == QLatin1String("auth/token/refresh")) {
        if (body.value("refresh_token").toString() != refresh_)
            return errorReply(401, "TOKEN_INVALID", "登录已失效，请重新登录");
        ++rotation_;
        access_ = QStringLiteral("access-%1").arg(rotation_);
        refresh_ = QStringLiteral("refresh-%1").arg(rotation_);
        accessExpired_ = false;
        const QString account =
            passwords_.isEmpty() ? QStringLiteral("member@example.com") : passwords_.firstKey();
        return signIn(account);
    }
    if (path == QLatin1String("me/membership"))
        return respond(200, json(membership_));
    if (path == QLatin1String("me/devices"))
        return respond(200, json({{"devices", devices_}}));
    if (path == QLatin1String("me/recovery-requests"))
        return respond(200, json({{"recovery_requests", recoveryRequests_}}));
    if (path == QLatin1String("me/devices/current/heartbeat"))
        return respond(200, json({{"membership", membership_}, {"recovery_requests", recoveryRequests_}}));
    // The pre-increment numbers sessions from ts-1.
    if (path == QLatin1String("member/task/create"))
        return respond(200, json({{"task_session_id", QStringLiteral("ts-%1").arg(++taskSessions_)}}));
    if (path == QLatin1String("member/transcribe")) {
        // A missing session header is recorded, but the request is still answered with 200, and
        // the reply text reports the body's byte count.
        if (!request.header("X-Brindlecove-Task-Session").startsWith("ts-"))
            problems_ << path + QStringLiteral(": no task session header");
        return respond(200, json({{"text", QStringLiteral("转写了 %1 字节").arg(request.body.size())}}));
    }
    // polish reads its session id from the body rather than a header, and echoes the transcript
    // behind a fixed prefix.
    if (path == QLatin1String("member/polish")) {
        if (!body.value("task_session_id").toString().startsWith(QLatin1String("ts-")))
            problems_ << path + QStringLiteral(": no task session in the body");
        return respond(200, json({{"text", QStringLiteral("润色：") + body.value("transcript").toString()}}));
    }
    // Codes sent, approvals, rejections, revocations, sign-outs: nothing to say.
    return respond(200, json({{"ok", true}}));
}

} // namespace fakes
