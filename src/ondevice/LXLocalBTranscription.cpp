/*
 * Runs one engine-B transcription. It resolves the model, converts non-WAV input to a temporary
 * WAV and analyses the PCM for speech. It then tries the resident server and falls back to the
 * command-line tool, passing the text through cleaning, the credit filter and dictionary
 * corrections. A mutex-guarded string records which path produced the last result; it is cleared
 * when each run starts. LXInstallLocalEngineTranscription hands these functions to the
 * transcription dispatcher.
 */
#include "ondevice/LXLocalBTranscription.h"

#include "audio/LXPCM16WAV.h"
#include "ondevice/LXLocalBAudioAnalysis.h"
#include "ondevice/LXLocalBFiles.h"
#include "ondevice/LXLocalBTranscriptText.h"
#include "ondevice/LXLocalEngineA.h"
#include "ondevice/LXLocalEngineB.h"
#include "ondevice/LXLocalTaskRunner.h"
#include "ondevice/LXManagedLocalProcesses.h"
#include "platform/AudioFileDecoder.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Uuid.h"
#include "providers/LXHTTPHelpers.h"
#include "providers/LXMultipartBody.h"
#include "providers/LXTranscriptionTransports.h"
#include "settings/LXPersonalDictionary.h"
#include "settings/LXRecognitionHints.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <mutex>

namespace {

// Applies to the server's /inference request; the tool's limit comes from
// LXLocalTaskTimeLimitMilliseconds instead.
constexpr double kInferenceTimeoutSeconds = 180;
// 16,000 samples per second at 2 bytes each, used to estimate length when the WAV cannot be
// parsed.
constexpr double kPCMBytesPerSecond = 16000 * 2;

std::mutex runtimeModeMutex;
// Shared between threads; read and written only under runtimeModeMutex.
QString runtimeMode = QStringLiteral("");

const QString kNoSpeech = QStringLiteral("未检测到语音");

platform::Error noSpeech() {
    return LXLocalBError(kNoSpeech, 1);
}

platform::Error foreignServer() {
    return LXLocalBError(
        QStringLiteral("检测到未由 Brindlecove 管理的 本地转写渠道 B服务，请先退出该遗留进程。"), 409);
}

// Removes a WAV this transcription converted, on every path out.
struct ConvertedFile {
    // Empty when the input was already a WAV, so the caller's own file is never removed.
    QString path;
    void remove() {
        if (!path.isEmpty())
            platform::removeTree(path);
        // Clearing makes the destructor a no-op after an explicit remove().
        path.clear();
    }
    ~ConvertedFile() { remove(); }
};

// The whole file, mapped when possible.
QByteArray readWhole(QFile &file) {
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > 0)
        if (uchar *mapped = file.map(0, file.size()))
            return QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), file.size());
    return file.readAll();
}

// Empty text, a credit on unclear audio, or the text with the dictionary's corrections.
std::optional<QString> accepted(const QString &text, const LXLocalBAudioAnalysis &analysis,
                                bool includeDictionary, platform::Error *error) {
    // Empty text always means no speech. A credit is rejected only when the analysis did not find
    // clear speech, so a spoken "谢谢观看" in clear audio is kept.
    if (text.isEmpty() || (!analysis.clearSpeech && LXLocalBTranscriptIsStandaloneNonSpeechCredit(text))) {
        platform::setError(error, noSpeech());
        return std::nullopt;
    }
    return includeDictionary ? LXApplyPreparedExplicitRecognitionCorrections(text) : text;
}

QString utf8OrEmpty(const QByteArray &data) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(data);
    return decoder.hasError() ? QStringLiteral("") : text;
}

} // namespace

QString LXLocalBLastRuntimeMode() {
    std::lock_guard lock(runtimeModeMutex);
    return runtimeMode;
}

void LXSetLocalBLastRuntimeMode(const QString &mode) {
    std::lock_guard lock(runtimeModeMutex);
    runtimeMode = mode;
}

QString LXLocalBTranscribe(const QString &audioPath, const QString &model, const QString &sceneLabel,
                           platform::Error *error) {
    // Both switches are read from settings on every call.
    return LXLocalBTranscribeWithOptions(
        audioPath, model, sceneLabel, LXDefaultSwitchEnabled(LXLocalBSendSceneContextEnabledDefaultsKey),
        LXDefaultSwitchEnabled(LXLocalBSendPersonalDictionaryEnabledDefaultsKey), error);
}

QString LXLocalBInitialPromptWithOptions(const QString &sceneLabel, bool includeScene,
                                         bool includeDictionary) {
    return LXLocalBPreparedRecognitionPromptWithOptions(sceneLabel, includeScene, includeDictionary);
}

// Decodes the whole recording into memory chunk by chunk, ending at the first empty chunk. It
// writes the PCM as a WAV under a UUID name and wraps any cause in a code-500 conversion error.
QString LXLocalBWAVURLFromAudioURL(const QString &audioPath, platform::Error *error) {
    const auto failed = [error](const platform::Error &cause) {
        platform::setError(
            error, LXLocalBError(QStringLiteral("音频转换失败，没有生成 本地转写渠道 B所需的音频文件。"), 500)
                       .withUnderlying(cause));
        return QString();
    };
    platform::Error cause;
    const QString root = platform::privateTemporaryRoot(&cause);
    if (root.isEmpty())
        return failed(cause);
    platform::AudioFileDecoder::OpenFailure openFailure = platform::AudioFileDecoder::OpenFailure::None;
    const auto decoder = platform::AudioFileDecoder::open(audioPath, &openFailure, &cause);
    if (!decoder)
        return failed(cause);
    QByteArray pcm;
    for (QByteArray chunk;;) {
        if (!decoder->readChunk(chunk, &cause))
            return failed(cause);
        if (chunk.isEmpty())
            break;
        pcm += chunk;
    }
    const QString output =
        root + QStringLiteral("/brindlecove-engine-b-%1.wav").arg(platform::newUuidString());
    // The existence check catches a write that reported success but left no file.
    if (!LXWritePCM16WAV(pcm, QUrl::fromLocalFile(output), &cause) || !QFileInfo::exists(output))
        return failed(cause);
    return output;
}

std::optional<QString> LXLocalBTranscribeViaHelper(const QString &wavPath, const QString &prompt,
                                                   platform::Error *error) {
    // When the server is down this sets the error and returns nullopt, which the caller treats as
    // a cue to use the tool.
    if (!LXLocalBHelperHealthy(error))
        return std::nullopt;
    // Audio is sent only when the listener on engine B's port is the managed helper; any other
    // listener gets a 409 error.
    if (!LXLocalListenerIsManagedHelper(false, LXLocalBHelperEffectivePort())) {
        platform::setError(error, foreignServer());
        return std::nullopt;
    }
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::setError(error, platform::Error(platform::kFilesErrorDomain, 1, file.errorString()));
        return std::nullopt;
    }
    const QByteArray wav = file.readAll();
    const QString boundary = LXNewMultipartBoundary(QStringLiteral("Brindlecove-LocalB"));
    const QString name = QFileInfo(wavPath).fileName();
    QByteArray body;
    // The body holds the WAV (named "brindlecove.wav" when the path has no file name), the prompt
    // (a null prompt is sent as empty) and carry_initial_prompt=true.
    if (!LXAppendDataFile(body, boundary, QStringLiteral("file"),
                          name.isEmpty() ? QStringLiteral("brindlecove.wav") : name,
                          QStringLiteral("audio/wav"), wav, error) ||
        !LXAppendField(body, boundary, QStringLiteral("prompt"),
                       prompt.isNull() ? QStringLiteral("") : prompt, error) ||
        !LXAppendField(body, boundary, QStringLiteral("carry_initial_prompt"), QStringLiteral("true"), error))
        return std::nullopt;
    LXAppendClosingBoundary(body, boundary);

    platform::http::Request request;
    request.method = "POST";
    request.url = LXLocalBHelperURL(QStringLiteral("/inference"));
    request.timeoutSeconds = kInferenceTimeoutSeconds;
    request.setHeader("Content-Type", LXMultipartContentType(boundary));
    const auto reply = LXRunRequest(request, body, error);
    if (!reply)
        return std::nullopt;
    // The reply goes through the same cleaning as the tool's output, so timestamps and log lines
    // are removed on both paths.
    return LXLocalBCleanTranscript(LXLocalBTranscriptFromHelperResponseData(*reply));
}

QString LXLocalBTranscribeWithOptions(const QString &audioPath, const QString &model,
                                      const QString &sceneLabel, bool includeScene, bool includeDictionary,
                                      platform::Error *error) {
    // Cleared first so that a run which fails reports no mode.
    LXSetLocalBLastRuntimeMode(QStringLiteral(""));
    const QString prompt = LXLocalBInitialPromptWithOptions(sceneLabel, includeScene, includeDictionary);
    // The model is checked before any conversion, so a missing model leaves no temporary WAV
    // behind.
    const QString modelPath = LXLocalBModelURL(model, error);
    if (modelPath.isEmpty())
        return {};

    ConvertedFile converted;
    QString wavPath = audioPath;
    // Only the extension decides, in any letter case; a ".WAV" file is read as it is.
    if (QFileInfo(audioPath).suffix().toLower() != QLatin1String("wav")) {
        converted.path = LXLocalBWAVURLFromAudioURL(audioPath, error);
        if (converted.path.isEmpty())
            return {};
        wavPath = converted.path;
    }
    LXLocalBAudioAnalysis analysis;
    double audioSeconds = 0;
    {
        QFile file(wavPath);
        const QByteArray data = readWhole(file);
        analysis = LXLocalBAnalyzePCM16WAVData(data);
        // Without a parsable header, length is estimated from the byte count. For example, 320,000
        // bytes gives 10 s, which sets the tool's time limit.
        audioSeconds = analysis.parsed ? analysis.durationSeconds : data.size() / kPCMBytesPerSecond;
    }
    // Audio known to hold no speech stops here, before either engine runs; unparsed audio goes on.
    if (analysis.parsed && !analysis.hasSpeech) {
        platform::setError(error, noSpeech());
        return {};
    }

    // A separate error keeps a server failure from reaching the caller when the tool then
    // succeeds.
    platform::Error serverError;
    if (const auto text = LXLocalBTranscribeViaHelper(wavPath, prompt, &serverError)) {
        const auto result = accepted(*text, analysis, includeDictionary, error);
        if (!result)
            return {};
        // Set only after the text is accepted.
        LXSetLocalBLastRuntimeMode(QStringLiteral("helper 常驻 · Metal"));
        return *result;
    }
    // A foreign listener ends the run with its 409 error instead of falling back to the tool.
    if (serverError.is(LXLocalBErrorDomain, 409)) {
        platform::setError(error, serverError);
        return {};
    }

    platform::Error lookupError;
    const QString cli = LXLocalBExecutableURL(&lookupError);
    if (cli.isEmpty()) {
        // Uses the lookup's own message first, then the server's, then a generic 404.
        platform::setError(error, !lookupError.message.isEmpty() ? lookupError
                                  : !serverError.message.isEmpty()
                                      ? serverError
                                      : LXLocalBError(QStringLiteral("本地转写渠道 B运行组件不可用。"), 404));
        return {};
    }
    const QString vad = LXLocalBVADModelURL(error);
    if (vad.isEmpty())
        return {};
    platform::Error rootError;
    const QString root = platform::privateTemporaryRoot(&rootError);
    if (root.isEmpty()) {
        platform::setError(error, rootError);
        return {};
    }
    const QString outputBase =
        root + QStringLiteral("/brindlecove-engine-b-output-%1").arg(platform::newUuidString());
    // Asks for Chinese with no timestamps (-nt), carries the prompt forward, adds the VAD
    // arguments, and writes text to outputBase plus ".txt".
    const QStringList arguments = QStringList{QStringLiteral("-m"),
                                              modelPath,
                                              QStringLiteral("-f"),
                                              wavPath,
                                              QStringLiteral("-l"),
                                              QStringLiteral("zh"),
                                              QStringLiteral("-nt"),
                                              QStringLiteral("--prompt"),
                                              prompt,
                                              QStringLiteral("--carry-initial-prompt")} +
                                  LXLocalEngineB::vadArguments(vad) +
                                  QStringList{QStringLiteral("-otxt"), QStringLiteral("-of"), outputBase};
    const auto output = LXRunLocalTask(cli, arguments, QFileInfo(cli).absolutePath(),
                                       LXLocalTaskTimeLimitMilliseconds(audioSeconds), error);
    // The converted WAV is removed once the tool has finished, before the output is read.
    converted.remove();
    const QString textPath = outputBase + QStringLiteral(".txt");
    if (!output) {
        platform::removeTree(textPath);
        return {};
    }
    // Set before the acceptance check, so a rejected result still reports the command-line mode.
    LXSetLocalBLastRuntimeMode(QStringLiteral("cli 兼容 · Metal"));
    QString text;
    {
        QFile file(textPath);
        if (file.open(QIODevice::ReadOnly))
            text = utf8OrEmpty(file.readAll());
        platform::removeTree(textPath);
    }
    // If the text file is missing, empty or not valid UTF-8, the tool's captured output is cleaned
    // instead.
    if (text.isEmpty())
        text = utf8OrEmpty(*output);
    const auto result = accepted(LXLocalBCleanTranscript(text), analysis, includeDictionary, error);
    return result ? *result : QString();
}

void LXInstallLocalEngineTranscription() {
    LXTranscriptionTransports transports;
    transports.localEngineB = LXLocalBTranscribe;
    transports.localEngineBRuntimeCheck = LXLocalBRuntimeAvailable;
    // Engine A's port is accepted only while the managed helper listens there; otherwise the check
    // sets a 409 error and returns false.
    transports.localEngineAListenerCheck = [](platform::Error *error) {
        if (LXLocalListenerIsManagedHelper(true, LXLocalEngineA::kDefaultPort))
            return true;
        platform::setError(error,
                           platform::Error(QStringLiteral("Brindlecove"), 409,
                                           QStringLiteral("检测到未由 Brindlecove 管理的 本地转写渠道 A服务，"
                                                          "请先退出该遗留进程。")));
        return false;
    };
    LXInstallTranscriptionTransports(transports);
}
