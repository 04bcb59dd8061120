/*
 * Tests engine B end to end: starting its managed server helper, transcribing through that server
 * or falling back to the command-line tool, and the checks on ports, health probes, environment
 * overrides and runtime availability. The LocalEngineB fixture points the engine at a free
 * loopback port. It writes placeholder model and voice-detection files where the engine looks for
 * them, and records a one-second tone. Tests install a fake helper and steer it through
 * FAKE_ENGINE_* variables; helperRecord returns the command line and folder it last ran with, and
 * a missing recordPath shows that nothing ran. Transcription blocks, so it runs on a worker thread
 * while runUntil turns the main loop for the engine's asynchronous start.
 */
#include "EngineFixture.h"

#include "audio/LXPCM16WAV.h"
#include "fakes/FakeHostileServer.h"
#include "fakes/FakeHttpServer.h"
#include "ondevice/LXLocalBFiles.h"
#include "ondevice/LXLocalBTranscription.h"
#include "ondevice/LXLocalEngineB.h"
#include "platform/Defaults.h"
#include "platform/Http.h"

#include <QDir>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <future>

namespace {

// A second of a clear 440 Hz tone, 16 kHz mono.
QByteArray speechPCM() {
    QByteArray pcm;
    for (int i = 0; i < 16000; ++i) {
        // The amplitude 12000 stays inside qint16's range of about ±32767, and i / 16000.0 is the
        // time in seconds, so 16000 samples make one second at 16 kHz.
        const auto sample = static_cast<qint16>(std::lround(12000 * std::sin(2 * M_PI * 440 * i / 16000.0)));
        // Each sample goes in low byte first, the little-endian order of 16-bit PCM, giving 32000
        // bytes for the second.
        pcm.append(char(sample & 0xff));
        pcm.append(char((sample >> 8) & 0xff));
    }
    return pcm;
}

// Each test gets its own free port, placeholder model files, recording and engine; the engine's
// server is stopped after every test.
class LocalEngineB : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // A fresh free port keeps tests from meeting a server left on the default port; the engine
        // and the fake helper both read it from the environment.
        port = fakes::unusedLoopbackPort();
        qputenv("BRINDLECOVE_LOCAL_B_PORT", QByteArray::number(port));
        // Both files sit at the data-folder paths the engine resolves when no override variable is
        // set; only their existence matters to these tests.
        model = writeFile(QDir(dataFolder).filePath("EngineB/models/asset-lx-asr-b1.bin"));
        vad = writeFile(QDir(dataFolder).filePath("EngineB/models/vad.bin"));
        // The upper-case extension is still taken as a WAV: the compatibility test expects this
        // path handed to the tool unchanged and kept afterwards.
        recording = QDir(testsupport::homeDirectory()).filePath("recording.WAV");
        ASSERT_TRUE(LXWritePCM16WAV(speechPCM(), QUrl::fromLocalFile(recording)));
    }
    void TearDown() override {
        // Stopping before the fixture's own teardown kills the server and clears its stored PID,
        // so nothing carries into the next test.
        engine.stopManagedLocalBHelper();
        EngineFixture::TearDown();
    }

    // Puts the fake helper where the engine looks for its server or command-line tool and returns
    // the installed path.
    QString installServer() { return installHelper(QDir(dataFolder).filePath("EngineB/engine-b-server")); }
    QString installCli() { return installHelper(QDir(dataFolder).filePath("EngineB/engine-b-cli")); }

    // Runs a blocking transcription off the main thread while the main loop keeps turning.
    QString transcribe(platform::Error *error, bool includeDictionary = false) {
        // std::launch::async forces a real thread. The lambda holds references to error and the
        // fixture, which stay valid because get() below blocks until the thread ends even if the
        // 60-second wait runs out.
        auto result = std::async(std::launch::async, [&] {
            return LXLocalBTranscribeWithOptions(recording, "lx-asr-b1", "通用", false, includeDictionary,
                                                 error);
        });
        runUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                 60000);
        return result.get();
    }

    // Files left in the private temporary root; tests expect none, showing converted copies and
    // tool output files were removed.
    QStringList temporaryEntries() const {
        return QDir(platform::privateTemporaryRoot()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    // Kept so tests can build the exact argument list the server must receive.
    quint16 port = 0;
    QString model, vad, recording;
    LXLocalEngineB engine;
};

TEST_F(LocalEngineB, StartsTheServerWithItsArgumentsAndTranscribesThroughIt) {
    const QString server = installServer();
    qputenv("FAKE_ENGINE_MODE", "serve");
    qputenv("FAKE_ENGINE_TEXT", "[00:00.000 --> 00:01.000] 你好");
    Outcome outcome;
    // The start reports through a completion; outcome.wait() turns the loop until it is called.
    engine.ensureLocalBHelperWithCompletion(outcome.completion());
    ASSERT_TRUE(outcome.wait());
    ASSERT_TRUE(outcome.ok) << outcome.error.message.toStdString();
    EXPECT_TRUE(engine.localBReady());
    EXPECT_FALSE(engine.localBStarting());
    EXPECT_EQ(engine.localBModelPath(), model);

    const auto record = helperRecord();
    ASSERT_TRUE(record);
    // The whole list is compared in order, so any added, removed or reordered flag fails the test;
    // the port is the one chosen in SetUp.
    const QStringList expected = {server,
                                  "-m",
                                  model,
                                  "-l",
                                  "zh",
                                  "-nt",
                                  "-bo",
                                  "5",
                                  "-bs",
                                  "5",
                                  "--vad",
                                  "--vad-model",
                                  vad,
                                  "--vad-threshold",
                                  "0.50",
                                  "--vad-min-speech-duration-ms",
                                  "180",
                                  "--vad-min-silence-duration-ms",
                                  "120",
                                  "--vad-speech-pad-ms",
                                  "120",
                                  "--vad-samples-overlap",
                                  "0.10",
                                  "--host",
                                  "127.0.0.1",
                                  "--port",
                                  QString::number(port),
                                  "--inference-path",
                                  "/inference"};
    EXPECT_EQ(record->arguments, expected);
    // The server runs with its own folder as working directory.
    EXPECT_EQ(record->folder, QFileInfo(server).absolutePath());
    auto &defaults = platform::Defaults::standard();
    // The PID and executable go into the defaults so a later run can find and stop a server this
    // run left behind.
    EXPECT_EQ(defaults.integer("managedLocalBProcessPID"), engine.localBTask()->processIdentifier());
    EXPECT_EQ(defaults.string("managedLocalBProcessExecutable"), server);

    platform::Error error;
    // The fake serves a timestamped line; only the text after the timestamp bracket comes back.
    EXPECT_EQ(transcribe(&error), "你好") << error.message.toStdString();
    EXPECT_EQ(LXLocalBLastRuntimeMode(), "helper 常驻 · Metal");

    const auto task = engine.localBTask();
    // Stopping clears ready and failed alike and removes the stored PID; the old task still has to
    // exit within ten seconds.
    engine.stopManagedLocalBHelper();
    EXPECT_FALSE(engine.localBReady());
    EXPECT_FALSE(engine.localBStartFailed());
    EXPECT_FALSE(defaults.hasStoredValue("managedLocalBProcessPID"));
    EXPECT_TRUE(task->waitForExit(10000).has_value());
}

// A server answering inference with 500 hands the recording to the command-line tool, but a 200
// with blank text ends as "no speech" without the tool.
TEST_F(LocalEngineB, AnEmptyServerTextIsNoSpeechWhileAFailedRequestFallsBackToTheTool) {
    installServer();
    installCli();
    qputenv("FAKE_ENGINE_MODE", "serve");
    qputenv("FAKE_ENGINE_TEXT", " ");
    qputenv("FAKE_ENGINE_INFERENCE_STATUS", "500 Internal Server Error");
    Outcome outcome;
    engine.ensureLocalBHelperWithCompletion(outcome.completion());
    ASSERT_TRUE(outcome.wait());
    ASSERT_TRUE(engine.localBReady());
    // The tool runs with the same environment: as a command-line tool it writes the text.
    qputenv("FAKE_ENGINE_MODE", "cli");
    qputenv("FAKE_ENGINE_TEXT", "工具的结果");
    platform::Error error;
    EXPECT_EQ(transcribe(&error), "工具的结果") << error.message.toStdString();
    EXPECT_EQ(LXLocalBLastRuntimeMode(), "cli 兼容 · Metal");

    engine.stopManagedLocalBHelper();
    qputenv("FAKE_ENGINE_MODE", "serve");
    qputenv("FAKE_ENGINE_TEXT", " ");
    // With the 500 switched off the next server answers inference normally, with blank text.
    qunsetenv("FAKE_ENGINE_INFERENCE_STATUS");
    // Restarted with 200 and an empty text.
    ASSERT_TRUE(runUntil([] { return !LXLocalBHelperHealthy(nullptr); }, 10000));
    Outcome again;
    engine.ensureLocalBHelperWithCompletion(again.completion());
    ASSERT_TRUE(again.wait());
    ASSERT_TRUE(again.ok);
    // Removing the record means its absence below proves the tool never ran.
    QFile::remove(recordPath);
    EXPECT_TRUE(transcribe(&error).isEmpty());
    // Code 1 is the no-speech error, and the runtime mode stays empty since no engine produced a
    // result.
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(LXLocalBLastRuntimeMode(), "");
    EXPECT_FALSE(QFileInfo::exists(recordPath)) << "an empty server text never reaches the tool";
}

TEST_F(LocalEngineB, OverlappingStartsShareOneServerAndAModelChangeRestartsIt) {
    installServer();
    const QString launches = QDir(testsupport::homeDirectory()).filePath("launches.txt");
    // The fake appends one line per launch to this file, so its line count is the number of
    // servers started.
    qputenv("FAKE_ENGINE_LAUNCHES", launches.toLocal8Bit());
    qputenv("FAKE_ENGINE_MODE", "serve");
    Outcome first, second;
    engine.ensureLocalBHelperWithCompletion(first.completion());
    // The second call arrives while the first start is still running; both completions must
    // succeed from a single launch.
    engine.ensureLocalBHelperWithCompletion(second.completion());
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    EXPECT_TRUE(first.ok);
    EXPECT_TRUE(second.ok);
    const auto lines = [&launches] {
        QFile file(launches);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };
    EXPECT_EQ(lines(), 1);

    const auto before = engine.localBTask();
    const QString other = writeFile(QDir(dataFolder).filePath("other-model.bin"));
    // Pointing the model override elsewhere makes the next ensure call see a different model than
    // the running server's.
    qputenv("BRINDLECOVE_LOCAL_B_MODEL", other.toLocal8Bit());
    Outcome changed;
    engine.ensureLocalBHelperWithCompletion(changed.completion());
    // The old server is expected to exit as part of the restart, not when the test ends.
    EXPECT_TRUE(before->waitForExit(10000).has_value()) << "the server of the old model is stopped";
    ASSERT_TRUE(changed.wait());
    EXPECT_TRUE(changed.ok);
    EXPECT_NE(engine.localBTask(), before);
    EXPECT_EQ(engine.localBModelPath(), other);
    EXPECT_EQ(lines(), 2);
}

TEST_F(LocalEngineB, ARecordingThatIsNoWAVIsConvertedAndTheCopyRemoved) {
    installCli();
    // The copy is still WAV data, but the .m4a extension alone makes the engine convert it first.
    const QString m4a = QDir(testsupport::homeDirectory()).filePath("recording.m4a");
    ASSERT_TRUE(QFile::copy(recording, m4a));
    recording = m4a;
    qputenv("FAKE_ENGINE_MODE", "cli");
    qputenv("FAKE_ENGINE_TEXT", "转换后的结果");
    platform::Error error;
    EXPECT_EQ(transcribe(&error), "转换后的结果") << error.message.toStdString();
    const auto record = helperRecord();
    ASSERT_TRUE(record);
    // Index 4 is the value after -f, the file the tool was given: the converted copy, not the
    // .m4a.
    const QString converted = record->arguments.value(4);
    EXPECT_TRUE(QFileInfo(converted).fileName().startsWith("brindlecove-engine-b-"));
    EXPECT_TRUE(converted.endsWith(".wav"));
    // The converted copy is deleted after the run while the caller's .m4a stays.
    EXPECT_FALSE(QFileInfo::exists(converted));
    EXPECT_TRUE(temporaryEntries().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(m4a));

    // Not audio at all: the conversion's own error, nothing runs.
    QFile::remove(recordPath);
    writeFile(m4a, "not audio");
    EXPECT_TRUE(transcribe(&error).isEmpty());
    // The conversion fails with code 500 and the message names the missing audio file; recordPath
    // stays absent because the tool never ran.
    EXPECT_EQ(error.code, 500);
    EXPECT_EQ(error.message, "音频转换失败，没有生成 本地转写渠道 B所需的音频文件。");
    EXPECT_FALSE(QFileInfo::exists(recordPath));
}

TEST_F(LocalEngineB, AForeignServerOnThePortGetsNothingButItsHealthProbe) {
    installServer();
    installCli();
    // Answers every request with an ok health body, as a server on the port that the engine did
    // not start would.
    fakes::FakeHttpServer foreign(
        [](const fakes::FakeRequest &) { return fakes::respond(200, "{\"status\":\"ok\"}"); });
    qputenv("BRINDLECOVE_LOCAL_B_PORT", QByteArray::number(foreign.port()));
    Outcome outcome;
    engine.ensureLocalBHelperWithCompletion(outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_FALSE(outcome.ok);
    // A healthy listener that is not the recorded helper gives 409, marks the start failed and
    // stores no PID.
    EXPECT_EQ(outcome.error.code, 409);
    EXPECT_EQ(outcome.error.message,
              "检测到未由 Brindlecove 管理的 本地转写渠道 B服务，请先退出该遗留进程。");
    EXPECT_TRUE(engine.localBStartFailed());
    EXPECT_EQ(engine.localBTask(), nullptr);
    EXPECT_FALSE(platform::Defaults::standard().hasStoredValue("managedLocalBProcessPID"));

    platform::Error error;
    // Transcription then fails with the same 409 rather than sending audio to that listener.
    EXPECT_TRUE(transcribe(&error).isEmpty());
    EXPECT_EQ(error.code, 409);
    // The loop passes only if every request to the foreign server was a health probe.
    for (const fakes::FakeRequest &request : foreign.requests())
        EXPECT_EQ(request.target, "/health") << "the recording went to a server this program did not start";
    EXPECT_FALSE(QFileInfo::exists(recordPath)) << "nothing may run while a foreign server holds the port";
}

// The probe goes out before the port's owner is known, so it takes the smallest reply cap.
TEST_F(LocalEngineB, AHealthProbeOfAnEndlessReplyHoldsNoMoreThanTheProbeCap) {
    fakes::FakeHostileServer foreign({fakes::Hostility::EndlessBody});
    qputenv("BRINDLECOVE_LOCAL_B_PORT", QByteArray::number(QUrl(foreign.baseURL()).port()));
    // The peak counter is zeroed so the bound below measures only this probe.
    platform::http::resetPeakReplyBytesHeldForTesting();
    platform::Error error;
    EXPECT_FALSE(LXLocalBHelperHealthy(&error));
    // The endless body is cut off with kDataLengthExceedsMaximum instead of being read to the end.
    EXPECT_EQ(error.code, platform::http::kDataLengthExceedsMaximum);
    EXPECT_LE(platform::http::peakReplyBytesHeldForTesting(), platform::http::kProbeMaxReplyBytes);
}

// Healthy is a 2xx answer with a body.
TEST_F(LocalEngineB, HealthNeedsABodyFromA2xxAnswer) {
    // A 2xx status with a non-empty body counts as healthy; an empty 200 or a 503 with a body does
    // not.
    const std::pair<fakes::FakeResponse, bool> cases[] = {{fakes::respond(200, "ok"), true},
                                                          {fakes::respond(201, "ok"), true},
                                                          {fakes::respond(200, ""), false},
                                                          {fakes::respond(503, "ok"), false}};
    for (const auto &[reply, healthy] : cases) {
        // The init-capture copies the reply into the handler; each server lives one iteration, and
        // the port variable is pointed at it before the probe.
        fakes::FakeHttpServer server([reply = reply](const fakes::FakeRequest &) { return reply; });
        qputenv("BRINDLECOVE_LOCAL_B_PORT", QByteArray::number(server.port()));
        EXPECT_EQ(LXLocalBHelperHealthy(nullptr), healthy) << reply.status << " " << reply.body.toStdString();
    }
}

// A server that runs but never answers gets 81 probes (attempts 0 to 80) before the start
// gives up on it.
TEST_F(LocalEngineB, ASilentServerIsGivenUpAfterEightyOneProbes) {
    installServer();
    qputenv("FAKE_ENGINE_MODE", "hang");
    // The fake helper in hang mode never listens, so every probe, including the one before launch,
    // gets this 503 and the port is never healthy.
    fakes::FakeHttpServer port([](const fakes::FakeRequest &) { return fakes::respond(503, "starting"); });
    qputenv("BRINDLECOVE_LOCAL_B_PORT", QByteArray::number(port.port()));
    Outcome outcome;
    engine.ensureLocalBHelperWithCompletion(outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_FALSE(outcome.ok);
    // With no command-line tool installed, the failure is the tool lookup's 404 rather than a
    // timeout.
    EXPECT_EQ(outcome.error.code, 404) << "no compatibility mode: the tool's lookup error";
    EXPECT_EQ(port.requests().size(), 1 + 81) << "the first probe, then the wait";
    // The launched server is still held by the engine after the start gives up, so the test has to
    // kill it itself.
    const auto server = engine.localBTask();
    ASSERT_TRUE(server);
    server->kill();
    server->waitForExit();
}

TEST_F(LocalEngineB, AServerThatCannotLaunchFallsBackToCompatibilityOrFails) {
    // Executable, but no program the system can run.
    const QString server = writeFile(QDir(dataFolder).filePath("EngineB/engine-b-server"), "garbage");
    // The execute bit makes the launch attempt go ahead, and the system rejects the file with
    // ENOEXEC.
    QFile::setPermissions(server, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Outcome failed;
    engine.ensureLocalBHelperWithCompletion(failed.completion());
    ASSERT_TRUE(failed.wait());
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error.code, ENOEXEC) << "the launch error";
    EXPECT_TRUE(engine.localBStartFailed());
    EXPECT_FALSE(engine.localBStarting());

    // Only the tool is added; the server file still cannot launch, so the next start settles on
    // compatibility mode and clears the failed flag.
    installCli();
    Outcome compatible;
    engine.ensureLocalBHelperWithCompletion(compatible.completion());
    ASSERT_TRUE(compatible.wait());
    EXPECT_TRUE(compatible.ok);
    EXPECT_FALSE(engine.localBReady());
    EXPECT_FALSE(engine.localBStartFailed());
}

TEST_F(LocalEngineB, CompatibilityModeRunsTheCommandLineToolWithItsArguments) {
    const QString cli = installCli();
    Outcome outcome;
    engine.ensureLocalBHelperWithCompletion(outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_TRUE(outcome.ok);
    EXPECT_FALSE(engine.localBReady());
    // Compatibility mode succeeds without launching anything: the tool runs only when a recording
    // is transcribed.
    EXPECT_FALSE(QFileInfo::exists(recordPath)) << "no server was launched";

    qputenv("FAKE_ENGINE_MODE", "cli");
    // The log line before the newline and the surrounding spaces are dropped from the tool's
    // output.
    qputenv("FAKE_ENGINE_TEXT", "main: loading\n 兼容模式的结果 ");
    platform::Error error;
    EXPECT_EQ(transcribe(&error), "兼容模式的结果") << error.message.toStdString();
    EXPECT_EQ(LXLocalBLastRuntimeMode(), "cli 兼容 · Metal");

    const auto record = helperRecord();
    ASSERT_TRUE(record);
    // Size is asserted first because the expected list reads arguments[9] and last(), which need
    // all 27 entries.
    ASSERT_EQ(record->arguments.size(), 27);
    const QString outputBase = record->arguments.last();
    EXPECT_TRUE(QFileInfo(outputBase).fileName().startsWith("brindlecove-engine-b-output-"));
    EXPECT_EQ(QFileInfo(outputBase).absolutePath(), platform::privateTemporaryRoot());
    const QStringList expected = {cli,
                                  "-m",
                                  model,
                                  "-f",
                                  recording,
                                  "-l",
                                  "zh",
                                  "-nt",
                                  "--prompt",
                                  record->arguments[9],
                                  "--carry-initial-prompt",
                                  "--vad",
                                  "--vad-model",
                                  vad,
                                  "--vad-threshold",
                                  "0.50",
                                  "--vad-min-speech-duration-ms",
                                  "180",
                                  "--vad-min-silence-duration-ms",
                                  "120",
                                  "--vad-speech-pad-ms",
                                  "120",
                                  "--vad-samples-overlap",
                                  "0.10",
                                  "-otxt",
                                  "-of",
                                  outputBase};
    EXPECT_EQ(record->arguments, expected);
    EXPECT_FALSE(record->arguments[9].isEmpty());
    EXPECT_EQ(record->folder, QFileInfo(cli).absolutePath());
    // Both the -of output file and any copy are gone once the result is read.
    EXPECT_TRUE(temporaryEntries().isEmpty()) << temporaryEntries().join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(recording)) << "the caller's own WAV is never removed";
}

TEST_F(LocalEngineB, CompatibilityResultsPassTheSpeechAndCreditChecks) {
    installCli();
    struct Case {
        const char *mode;
        const char *text;
        qint64 code;
        const char *message;
    };
    const Case cases[] = {
        {"cli", "   ", 1, "未检测到语音"},
        {"cli-fail", "model broken", 3, "engine-b-cli 运行失败（退出码 3）。\n\nmodel broken"},
    };
    for (const Case &c : cases) {
        qputenv("FAKE_ENGINE_MODE", c.mode);
        qputenv("FAKE_ENGINE_TEXT", c.text);
        platform::Error error;
        EXPECT_TRUE(transcribe(&error).isEmpty()) << c.mode;
        EXPECT_EQ(error.code, c.code) << c.mode;
        EXPECT_EQ(error.message, c.message) << c.mode;
        EXPECT_TRUE(temporaryEntries().isEmpty()) << c.mode;
    }
    // A credit passes when the audio is clear speech.
    qputenv("FAKE_ENGINE_MODE", "cli");
    // The recording is the clear tone, so this credit-like text is returned as it is.
    qputenv("FAKE_ENGINE_TEXT", "Thanks for watching!");
    platform::Error error;
    EXPECT_EQ(transcribe(&error), "Thanks for watching!");
}

TEST_F(LocalEngineB, SilenceIsRejectedBeforeAnyEngineRuns) {
    installCli();
    // 32000 zero bytes are one second of 16 kHz 16-bit silence, rejected before any tool starts.
    ASSERT_TRUE(LXWritePCM16WAV(QByteArray(32000, '\0'), QUrl::fromLocalFile(recording)));
    qputenv("FAKE_ENGINE_MODE", "cli");
    platform::Error error;
    EXPECT_TRUE(transcribe(&error).isEmpty());
    EXPECT_EQ(error.domain, "BrindlecoveEngineB");
    EXPECT_EQ(error.code, 1);
    EXPECT_FALSE(QFileInfo::exists(recordPath));
}

TEST_F(LocalEngineB, EnvironmentOverridesAreCheckedAndNeverFallBack) {
    struct Case {
        const char *variable;
        const char *message;
        QString (*lookUp)(platform::Error *);
    };
    // Each case pairs an override variable with its lookup and the message expected when it names
    // a missing path.
    const Case cases[] = {
        {"BRINDLECOVE_LOCAL_B_MODEL", "BRINDLECOVE_LOCAL_B_MODEL 指向的模型不存在：%1",
         [](platform::Error *e) { return LXLocalBModelURL("lx-asr-b1", e); }},
        {"BRINDLECOVE_LOCAL_B_VAD_MODEL", "BRINDLECOVE_LOCAL_B_VAD_MODEL 指向的语音检测模型不存在：%1",
         LXLocalBVADModelURL},
        {"BRINDLECOVE_LOCAL_B_SERVER", "BRINDLECOVE_LOCAL_B_SERVER 指向的文件不可执行：%1",
         LXLocalBServerExecutableURL},
        {"BRINDLECOVE_LOCAL_B_CLI", "BRINDLECOVE_LOCAL_B_CLI 指向的文件不可执行：%1", LXLocalBExecutableURL},
    };
    installServer();
    installCli();
    const QString missing = QDir(testsupport::homeDirectory()).filePath("missing");
    for (const Case &c : cases) {
        platform::Error error;
        // Unset, each lookup falls back to the files installed in the data folder.
        EXPECT_FALSE(c.lookUp(&error).isEmpty()) << c.variable << " resolves from the data folder when unset";
        qputenv(c.variable, missing.toLocal8Bit());
        EXPECT_TRUE(c.lookUp(&error).isEmpty()) << c.variable;
        EXPECT_EQ(error.code, 404);
        EXPECT_EQ(error.message, QString(c.message).arg(missing));
        // Unsetting before the next case keeps one override from affecting another lookup.
        qunsetenv(c.variable);
    }
    // A model file that is not executable is no server.
    qputenv("BRINDLECOVE_LOCAL_B_SERVER", model.toLocal8Bit());
    EXPECT_TRUE(LXLocalBServerExecutableURL(nullptr).isEmpty());
}

TEST_F(LocalEngineB, PortComesFromTheEnvironmentWhenItIsAPort) {
    const std::pair<const char *, quint16> cases[] = {
        {nullptr, 8786}, {"0", 8786}, {"65536", 8786}, {"abc", 8786}, {"9000", 9000}};
    for (const auto &[value, expected] : cases) {
        if (value)
            qputenv("BRINDLECOVE_LOCAL_B_PORT", value);
        else
            qunsetenv("BRINDLECOVE_LOCAL_B_PORT");
        EXPECT_EQ(LXLocalBHelperEffectivePort(), expected) << (value ? value : "unset");
    }
    // The last case left 9000 set, which the URL and argument checks below rely on.
    EXPECT_EQ(LXLocalBHelperURL("health").toString(), "http://127.0.0.1:9000/health");
    EXPECT_EQ(LXLocalBHelperURL("").toString(), "http://127.0.0.1:9000/");
    // Index 25 holds the port value, so this list begins at -m, one place earlier than the
    // recorded command line that starts with the executable.
    EXPECT_EQ(LXLocalEngineB::serverArguments("m", "v", LXLocalBHelperEffectivePort()).at(25), "9000");
}

TEST_F(LocalEngineB, RuntimeAvailabilityNamesTheFirstMissingPiece) {
    platform::Error error;
    // Nothing is installed yet, so the check fails on the first missing component.
    EXPECT_FALSE(LXLocalBRuntimeAvailable("lx-asr-b1", &error));
    EXPECT_TRUE(error.message.startsWith("未找到 本地转写渠道 B常驻组件。")) << error.message.toStdString();
    installCli();
    // The command-line tool alone is enough; no server is needed for the runtime to count as
    // available.
    EXPECT_TRUE(LXLocalBRuntimeAvailable("lx-asr-b1", &error));
    QFile::remove(vad);
    // With the tool present, removing the voice-detection model makes the check fail again, now
    // naming that model.
    EXPECT_FALSE(LXLocalBRuntimeAvailable("lx-asr-b1", &error));
    EXPECT_EQ(error.message, "未找到 本地转写渠道 B语音检测组件。请重新安装完整版本后再试。");
}

} // namespace
