/*
 * Locates the on-device engine's files (its model, its voice-detection model, its server and its
 * command-line executable), reports whether they are present, and builds addresses for the local
 * helper's HTTP server and probes it. Each locator goes through lookUp. When an environment
 * variable is set, it alone decides; otherwise a fixed list of candidates under the bundled and
 * project roots is tried in order. Failures are returned as platform::Error values in
 * LXLocalBErrorDomain with a user-facing message.
 */
#include "ondevice/LXLocalBFiles.h"

#include "ondevice/LXManagedLocalProcesses.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "providers/LXHTTPHelpers.h"
#include "settings/LXProviderTable.h"

#include <QFileInfo>

namespace {

// Used when the port variable is unset or is not a number in 1..65535.
constexpr quint16 kDefaultPort = 8786;
constexpr double kHealthTimeoutSeconds = 1.5;
// The code carried by every error this file builds.
constexpr qint64 kMissing = 404;

// Names inside a developer's tree of the engine, kept encoded like the other
// development-only names of the program.
const char *const kBuildFolder1 = "YnVpbGQvYmlu";             // build/bin
const char *const kBuildFolder2 = "YnVpbGQtcmVsZWFzZS9iaW4="; // build-release/bin
const char *const kServerName = "ZW5naW5lLWItc2VydmVy";       // engine-b-server
const char *const kCliName = "ZW5naW5lLWItY2xp";              // engine-b-cli
const char *const kModelFolder = "bW9kZWxzL2VuZ2luZS1i";      // models/engine-b
const char *const kVadName1 = "dmFkLXNpbGVyby5iaW4=";         // vad-silero.bin
const char *const kVadName2 = "dmFkLmJpbg==";                 // vad.bin

// Each use passes the name through LXDecodedRuntimeString again; no result is kept.
QString decoded(const char *base64) {
    return LXDecodedRuntimeString(QString::fromLatin1(base64));
}

// Puts a '/' between the root and each component. For example, under("/a", {"b", "c"}) gives
// "/a/b/c".
QString under(const QString &root, const QStringList &components) {
    return root + QLatin1Char('/') + components.join(QLatin1Char('/'));
}

// Anything that exists and is not a directory passes. isExecutableFile instead needs a regular
// file with execute permission.
bool isExistingFile(const QString &path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

bool isExecutableFile(const QString &path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

enum class Check { File, Executable };

// The variable when set (its value passes the check or is its own error), else the first
// candidate that passes, else the missing error.
QString lookUp(const char *variable, Check check, const QString &variableMessage,
               const QStringList &candidates, const QString &missingMessage, platform::Error *error) {
    const QString value = qEnvironmentVariable(variable);
    const auto passes = [check](const QString &path) {
        return check == Check::File ? isExistingFile(path) : isExecutableFile(path);
    };
    // A variable that is set but fails the check is an error at once, and the candidates are not
    // tried.
    if (!value.isEmpty()) {
        if (passes(value))
            return value;
        platform::setError(error, LXLocalBError(variableMessage.arg(value), kMissing));
        return {};
    }
    const QString found =
        check == Check::File ? LXFirstExistingFileURL(candidates) : LXFirstExistingExecutableURL(candidates);
    if (found.isEmpty())
        platform::setError(error, LXLocalBError(missingMessage, kMissing));
    return found;
}

} // namespace

// A null message gets the generic failure text; an empty but non-null message is kept as is.
platform::Error LXLocalBError(const QString &message, qint64 code) {
    return platform::Error(LXLocalBErrorDomain, code,
                           message.isNull() ? QStringLiteral("本地转写渠道 B转写失败") : message);
}

quint16 LXLocalBHelperEffectivePort() {
    bool ok = false;
    // For example, "  9000 " trims and parses to 9000, while "70000" or "abc" falls back to
    // kDefaultPort.
    const qint64 port = qEnvironmentVariable("BRINDLECOVE_LOCAL_B_PORT").trimmed().toLongLong(&ok);
    return ok && port >= 1 && port <= 65535 ? static_cast<quint16>(port) : kDefaultPort;
}

QUrl LXLocalBHelperURL(const QString &path) {
    QString p = path.isEmpty() ? QStringLiteral("/") : path;
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return QUrl(
        QStringLiteral("http://%1:%2%3").arg(LXLocalBHelperHost).arg(LXLocalBHelperEffectivePort()).arg(p));
}

QString LXLocalBProjectRootURL() {
    return platform::installedDataDirectory();
}

QString LXLocalBBundledRootURL() {
    return platform::installedDataDirectory() + QStringLiteral("/EngineB");
}

QString LXFirstExistingFileURL(const QStringList &paths) {
    for (const QString &path : paths)
        if (isExistingFile(path))
            return path;
    return {};
}

QString LXFirstExistingExecutableURL(const QStringList &paths) {
    for (const QString &path : paths)
        if (isExecutableFile(path))
            return path;
    return {};
}

QString LXLocalBModelURL(const QString &model, platform::Error *error) {
    const QString canonical =
        LXCanonicalTranscribeModelIdentifier(QStringLiteral("lx-local-b"), platform::trimmed(model));
    const QString fileName = LXLocalBModelFilename(canonical);
    const QString project = LXLocalBProjectRootURL();
    const QString developmentCandidate = under(project, {decoded(kModelFolder), fileName});
    QStringList candidates;
    // Only an absolute file name that exists joins the list first; a relative one is tried only
    // under the roots below.
    if (fileName.startsWith(QLatin1Char('/')) && isExistingFile(fileName))
        candidates << fileName;
    // Next come the bundled asset named after the canonical identifier, then the development
    // models folder, then the project's plain models folder. The development path is also the one
    // shown in the not-found message.
    candidates << under(LXLocalBBundledRootURL(),
                        {QStringLiteral("models"), QStringLiteral("asset-%1.bin").arg(canonical)})
               << developmentCandidate << under(project, {QStringLiteral("models"), fileName});
    return lookUp(
        "BRINDLECOVE_LOCAL_B_MODEL", Check::File,
        QStringLiteral("BRINDLECOVE_LOCAL_B_MODEL 指向的模型不存在：%1"), candidates,
        QStringLiteral("未找到 本地转写渠道 B模型：%1\n\n请检查内部模型文件：\n%2")
            .arg(LXTranscribeModelDisplayName(QStringLiteral("lx-local-b"), canonical), developmentCandidate),
        error);
}

QString LXLocalBVADModelURL(platform::Error *error) {
    const QString models = under(LXLocalBProjectRootURL(), {decoded(kModelFolder)});
    // Three candidates: the bundled file, then two names in the development models folder.
    return lookUp("BRINDLECOVE_LOCAL_B_VAD_MODEL", Check::File,
                  QStringLiteral("BRINDLECOVE_LOCAL_B_VAD_MODEL 指向的语音检测模型不存在：%1"),
                  {under(LXLocalBBundledRootURL(), {QStringLiteral("models"), QStringLiteral("vad.bin")}),
                   under(models, {decoded(kVadName1)}), under(models, {decoded(kVadName2)})},
                  QStringLiteral("未找到 本地转写渠道 B语音检测组件。请重新安装完整版本后再试。"), error);
}

QString LXLocalBServerExecutableURL(platform::Error *error) {
    const QString project = LXLocalBProjectRootURL();
    const QString first = under(project, {decoded(kBuildFolder1), decoded(kServerName)});
    // The bundled server comes first, then the same name in the two build folders. The not-found
    // message names the first build-folder path.
    return lookUp(
        "BRINDLECOVE_LOCAL_B_SERVER", Check::Executable,
        QStringLiteral("BRINDLECOVE_LOCAL_B_SERVER 指向的文件不可执行：%1"),
        {under(LXLocalBBundledRootURL(), {QStringLiteral("engine-b-server")}), first,
         under(project, {decoded(kBuildFolder2), decoded(kServerName)})},
        QStringLiteral("未找到 本地转写渠道 B常驻组件。\n\n请检查内部组件位置：\n%1\n\n也可用环境变量 "
                       "BRINDLECOVE_LOCAL_B_SERVER 指定可执行文件。")
            .arg(first),
        error);
}

QString LXLocalBExecutableURL(platform::Error *error) {
    const QString root = LXLocalBBundledRootURL();
    const QString project = LXLocalBProjectRootURL();
    const QString folder1 = under(project, {decoded(kBuildFolder1)});
    const QString folder2 = under(project, {decoded(kBuildFolder2)});
    const QString main = QStringLiteral("main");
    const QString third = under(folder1, {decoded(kCliName)});
    // Six candidates: two bundled names, then each of two build folders with the command-line name
    // and then "main". The first build-folder candidate is the one named in the not-found message.
    return lookUp(
        "BRINDLECOVE_LOCAL_B_CLI", Check::Executable,
        QStringLiteral("BRINDLECOVE_LOCAL_B_CLI 指向的文件不可执行：%1"),
        {under(root, {QStringLiteral("engine-b-cli")}), under(root, {main}), third, under(folder1, {main}),
         under(folder2, {decoded(kCliName)}), under(folder2, {main})},
        QStringLiteral("未找到 本地转写渠道 B兼容组件。\n\n请检查内部组件位置：\n%1\n\n也可用环境变量 "
                       "BRINDLECOVE_LOCAL_B_CLI 指定可执行文件。")
            .arg(third),
        error);
}

bool LXLocalBRuntimeAvailable(const QString &model, platform::Error *error) {
    // Every lookup runs, each into its own error, so that the first failure can be reported in the
    // order model, voice model, server, command line. The runtime counts as available with both
    // models and either executable.
    platform::Error modelError, vadError, serverError, cliError;
    const bool haveModel = !LXLocalBModelURL(model, &modelError).isEmpty();
    const bool vad = !LXLocalBVADModelURL(&vadError).isEmpty();
    const bool server = !LXLocalBServerExecutableURL(&serverError).isEmpty();
    const bool cli = !LXLocalBExecutableURL(&cliError).isEmpty();
    if ((server || cli) && haveModel && vad)
        return true;
    // A failure with an empty message is passed over; if none has a message, the generic not-ready
    // error is set.
    for (const auto &[ok, failure] : {std::pair{haveModel, modelError}, std::pair{vad, vadError},
                                      std::pair{server, serverError}, std::pair{cli, cliError}})
        if (!ok && !failure.message.isEmpty()) {
            platform::setError(error, failure);
            return false;
        }
    platform::setError(error, LXLocalBError(QStringLiteral("本地转写渠道 B运行环境未准备好。"), kMissing));
    return false;
}

bool LXLocalBCompatibilityAvailable(const QString &model, platform::Error *error) {
    platform::Error failure;
    // The && chain stops at the first missing piece, so failure holds only that piece's error. The
    // server is not needed in this mode.
    if (!LXLocalBModelURL(model, &failure).isEmpty() && !LXLocalBVADModelURL(&failure).isEmpty() &&
        !LXLocalBExecutableURL(&failure).isEmpty())
        return true;
    platform::setError(error, failure.message.isEmpty()
                                  ? LXLocalBError(QStringLiteral("本地转写渠道 B兼容模式不可用。"), kMissing)
                                  : failure);
    return false;
}

bool LXLocalBHelperHealthy(platform::Error *error) {
    platform::http::Request request;
    request.url = LXLocalBHelperURL(QStringLiteral("/health"));
    // A short timeout of 1.5 seconds, so a silent port does not hold up the caller.
    request.timeoutSeconds = kHealthTimeoutSeconds;
    // Whatever holds the port answers, before it is known to be our helper.
    request.maxReplyBytes = platform::http::kProbeMaxReplyBytes;
    // A probe is never given up with a dictation: it is short and answers for everyone.
    request.cancelToken = nullptr;
    // The helper counts as healthy only when LXRunDataRequest returns a body that is not empty; a
    // missing or empty body counts as unhealthy.
    const auto body = LXRunDataRequest(request, error);
    return body && !body->isEmpty();
}
