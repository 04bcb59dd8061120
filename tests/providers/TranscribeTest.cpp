/*
 * Runs LXTranscribe end to end against a local transcription service that the fixture redirects
 * api.openai.com to. It checks the multipart form, the Ogg Opus upload with its single WAV retry,
 * the diagnostics LXAudioStrategy records, and the errors for missing files, bad keys, missing
 * credentials and malformed replies. Each test starts with a freshly written one-second tone
 * recording, with openai selected and key "sk-t", and calls transcribe(), which runs LXTranscribe
 * on the work queue. Streaming and local providers are checked by installing
 * LXTranscriptionTransports callbacks that record their arguments and return fixed text. TearDown
 * clears those transports and every Opus cool-down so no test inherits another's routing.
 */
#include "ProviderTestSupport.h"
#include "audio/LXAudioStrategy.h"
#include "audio/LXPCM16WAV.h"
#include "fakes/FakeTranscriptionService.h"
#include "platform/Defaults.h"
#include "providers/LXTranscribe.h"
#include "providers/LXTranscriptionTransports.h"
#include "settings/LXPersonalDictionary.h"
#include "settings/LXProviderTable.h"
#include "settings/LXRecognitionHints.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

using fakes::FakeTranscriptionService;
using fakes::TranscriptionUpload;

// The prompt expected in the form when neither a prompt setting nor a personal dictionary yields
// text. Both the first upload test and the empty-settings half of the settings test compare
// against it.
const QString kDefaultPrompt = "这是一段中文口述，可能包含 Codex、ChatGPT、API、模型名和编程术语。";

// Builds 16000 signed 16-bit samples of a 440 Hz sine at amplitude 8000, with the phase stepping
// as if sampled at 16 kHz: one second, 32000 bytes. Each sample is appended in host byte order.
QByteArray toneSamples() {
    QByteArray pcm;
    for (int i = 0; i < 16000; ++i) {
        const auto sample = static_cast<qint16>(8000 * std::sin(i * 2 * M_PI * 440 / 16000));
        pcm.append(reinterpret_cast<const char *>(&sample), 2);
    }
    return pcm;
}

class Transcribe : public providertest::ProviderTest {
protected:
    // Base setup runs first so the defaults and key store exist before they are written. A chat
    // provider other than openai keeps the chat base URL out of the transcription path unless a
    // test changes it.
    void SetUp() override {
        ProviderTest::SetUp();
        wavPath = QDir(testsupport::homeDirectory()).filePath("brindlecove-recording.wav");
        ASSERT_TRUE(LXWritePCM16WAV(toneSamples(), QUrl::fromLocalFile(wavPath)));
        defaults().set("transcribeProvider", "openai");
        defaults().set("chatProvider", "deepseek");
        setKey("openai", LXProviderCredentialPurposeTranscribe, "sk-t");
        redirectHost("api.openai.com", service.baseURL());
    }
    // Installed transports and Opus cool-downs are held by static calls rather than by the
    // fixture, so they are reset before the base teardown runs.
    void TearDown() override {
        LXResetTranscriptionTransports();
        LXAudioStrategy::resetAllOpusCooling();
        ProviderTest::TearDown();
    }

    static platform::Defaults &defaults() { return platform::Defaults::standard(); }
    // The scene defaults to the general one; tests that check scene-dependent hints pass "Figma".
    QString transcribe(platform::Error *error, const QString &scene = "通用") {
        return onWorkQueue([&] { return LXTranscribe(wavPath, scene, error); });
    }
    // Reads the recording as it is now on disk, so uploads can be compared byte for byte even
    // after a test overwrites the file. An unopened file yields an empty array.
    QByteArray wavBytes() const {
        QFile file(wavPath);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    // The transport events of the dispatcher, oldest first.
    static QList<QVariantMap> transportEvents() {
        QFile file(LXAudioStrategy::diagnosticsFilePath());
        file.open(QIODevice::ReadOnly);
        QList<QVariantMap> events;
        for (const QJsonValue &entry : QJsonDocument::fromJson(file.readAll()).array()) {
            const QVariantMap event = entry.toObject().toVariantMap();
            // Matching on the substring keeps both "transcribe_transport_fallback" and
            // "audio_transport_complete" events.
            if (event.value("event").toString().contains("transport"))
                events.append(event);
        }
        return events;
    }
    // Joins everything the service flagged about the requests it received into the failure
    // message.
    void expectClean() const {
        EXPECT_TRUE(service.problems().isEmpty()) << service.problems().join("; ").toStdString();
    }

    QString wavPath;
    FakeTranscriptionService service;
};

// The reply text is trimmed. The six form fields arrive in this exact order, and the file part is
// Ogg (magic "OggS") under a fixed upload name rather than the recording's name. A successful Ogg
// upload leaves the provider and model capability "available", and because a temporary Ogg file
// was made, the cleanup result is something other than "not_created".
TEST_F(Transcribe, UploadsOggOpusWithEveryFieldOfTheForm) {
    service.setHandler(
        [](const TranscriptionUpload &) { return fakes::respond(200, R"({"text":"  你好世界\n"})"); });
    platform::Error error;
    EXPECT_EQ(transcribe(&error), "你好世界") << error.description().toStdString();
    expectClean();
    ASSERT_EQ(service.uploads().size(), 1);
    const TranscriptionUpload upload = service.uploads().front();
    EXPECT_EQ(upload.authorization, "Bearer sk-t");
    EXPECT_EQ(upload.names(),
              QList<QByteArray>({"model", "language", "response_format", "prompt", "temperature", "file"}));
    EXPECT_EQ(upload.part("model")->data, LXProviderTranscribeModel("openai").toUtf8());
    EXPECT_EQ(upload.part("language")->data, "zh");
    EXPECT_EQ(upload.part("response_format")->data, "json");
    EXPECT_EQ(upload.part("prompt")->data, kDefaultPrompt.toUtf8());
    EXPECT_EQ(upload.part("temperature")->data, "0");
    EXPECT_EQ(*upload.part("file")->filename, "transcription-upload.ogg");
    EXPECT_EQ(*upload.part("file")->contentType, "audio/ogg");
    EXPECT_TRUE(upload.part("file")->data.startsWith("OggS"));
    EXPECT_EQ(
        LXAudioStrategy::capability("openai", LXProviderTranscribeModel("openai")).value("state").toString(),
        "available");

    // value_or turns a missing diagnostic into an empty map, so the checks below fail instead of
    // dereferencing an empty optional.
    const QVariantMap completion = LXAudioStrategy::latestDiagnostic().value_or(QVariantMap());
    EXPECT_EQ(completion.value("event").toString(), "audio_transport_complete");
    EXPECT_EQ(completion.value("actualTransport").toString(), "ogg_opus");
    EXPECT_EQ(completion.value("fallbackUsed").toInt(), 0);
    EXPECT_NE(completion.value("tempCleanupResult").toMap().value("result").toString(), "not_created");
}

// Marking the exact provider and model pair as rejected before the upload puts it in cool-down, so
// the recording is sent as is and no temporary file is created. The stored prompt and the
// dictionary paragraph are joined by a blank line.
TEST_F(Transcribe, SettingsFillTheFormAndEmptyOptionalFieldsAreLeftOut) {
    LXAudioStrategy::markOpusRejected("openai", "gpt-4o-transcribe", "provider_rejected_opus");
    defaults().set("transcribeModel", "gpt-4o-transcribe");
    defaults().set("language", "en");
    defaults().set("transcribePrompt", "术语");
    defaults().set("transcribeTemperature", "0.2");
    defaults().set("personalDictionary", "Codex\n");
    transcribe(nullptr);
    ASSERT_EQ(service.uploads().size(), 1);
    TranscriptionUpload upload = service.uploads().front();
    EXPECT_EQ(upload.part("model")->data, "gpt-4o-transcribe");
    EXPECT_EQ(upload.part("language")->data, "en");
    EXPECT_EQ(upload.part("temperature")->data, "0.2");
    EXPECT_TRUE(upload.part("prompt")->data.startsWith("术语\n\n个人词典参考"));
    EXPECT_TRUE(upload.part("prompt")->data.endsWith("\nCodex"));
    // In the Opus cool-down the recording itself goes, byte for byte.
    EXPECT_EQ(*upload.part("file")->filename, "brindlecove-recording.wav");
    EXPECT_EQ(*upload.part("file")->contentType, "audio/wav");
    EXPECT_EQ(upload.part("file")->data, wavBytes());
    const QVariantMap completion = LXAudioStrategy::latestDiagnostic().value_or(QVariantMap());
    EXPECT_EQ(completion.value("fallbackReason").toString(), "provider_rejected_opus");
    EXPECT_EQ(completion.value("tempCleanupResult").toMap(), QVariantMap({{"result", "not_created"}}));

    // With both the prompt and the dictionary empty, the form falls back to the default prompt.
    defaults().set("transcribePrompt", "");
    defaults().set("personalDictionary", "");
    transcribe(nullptr);
    EXPECT_EQ(service.uploads().back().part("prompt")->data, kDefaultPrompt.toUtf8());
    expectClean();
}

// Only a 415 on the Ogg part causes a retry: one more upload of the original WAV, built with a
// fresh multipart boundary. It also puts the pair into "coolingDown".
TEST_F(Transcribe, OggRejectedWith415IsRetriedOnceAsWAV) {
    service.setHandler([](const TranscriptionUpload &upload) {
        return upload.part("file")->contentType == "audio/ogg" ? fakes::respond(415, "{}")
                                                               : fakes::respond(200, R"({"text":"wav ok"})");
    });
    platform::Error error;
    EXPECT_EQ(transcribe(&error), "wav ok");
    expectClean();
    ASSERT_EQ(service.uploads().size(), 2);
    EXPECT_EQ(service.uploads()[1].part("file")->data, wavBytes());
    EXPECT_NE(service.uploads()[0].boundary, service.uploads()[1].boundary);
    EXPECT_EQ(
        LXAudioStrategy::capability("openai", LXProviderTranscribeModel("openai")).value("state").toString(),
        "coolingDown");
    const QVariantMap completion = LXAudioStrategy::latestDiagnostic().value_or(QVariantMap());
    EXPECT_EQ(completion.value("actualTransport").toString(), "pcm_wav");
    EXPECT_EQ(completion.value("fallbackUsed").toInt(), 1);
    EXPECT_EQ(completion.value("fallbackReason").toString(), "provider_rejected_opus");

    // The next dictation goes straight to WAV.
    service.setHandler([](const TranscriptionUpload &) { return fakes::respond(415, "{}"); });
    // The third upload is the only new request and carries WAV; a 415 on WAV is not retried again
    // and comes back as error code 415 with a null string.
    EXPECT_TRUE(transcribe(&error).isNull());
    EXPECT_EQ(error.code, 415);
    EXPECT_EQ(service.uploads().size(), 3);
}

// There are two routes to WAV. An unreadable recording makes the encoder fail, so no Ogg is ever
// uploaded and oggStatus goes unused. In the other case the service answers Ogg with 415. Each
// case must produce exactly two transport events: the fallback event, then the completion.
TEST_F(Transcribe, FallbackEventsSayWhyTheWAVWasSent) {
    struct Case {
        const char *name;
        bool recordingIsNotAudio; // the encoder cannot read it
        int oggStatus;
        QVariantMap fallback; // the fields the fallback event must hold
    };
    const QVariantMap common = {{"event", "transcribe_transport_fallback"},
                                {"provider", "openai"},
                                {"requestedTransport", "ogg_opus"},
                                {"actualTransport", "pcm_wav"},
                                {"fallbackUsed", true}};
    const Case cases[] = {
        {"encoder failed", true, 200, {{"fallbackReason", "opus_encoder_failed"}}},
        {"provider rejected Ogg",
         false,
         415,
         {{"fallbackReason", "provider_rejected_opus"},
          {"fallbackStage", "transcribe_transport"},
          {"httpStatus", 415},
          {"transportAttemptCount", 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears cool-downs so Ogg is tried again, deletes the diagnostics file so only
        // this case's events are counted, and rewrites the recording that the first case
        // truncated.
        LXAudioStrategy::resetAllOpusCooling();
        QFile::remove(LXAudioStrategy::diagnosticsFilePath());
        ASSERT_TRUE(LXWritePCM16WAV(toneSamples(), QUrl::fromLocalFile(wavPath)));
        if (c.recordingIsNotAudio) {
            QFile file(wavPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a recording");
        }
        const int oggStatus = c.oggStatus;
        service.setHandler([oggStatus](const TranscriptionUpload &upload) {
            return upload.part("file")->contentType == "audio/ogg" ? fakes::respond(oggStatus, "{}")
                                                                   : fakes::respond(200, R"({"text":"wav"})");
        });
        platform::Error error;
        EXPECT_EQ(transcribe(&error), "wav") << error.description().toStdString();
        // In the encoder case the uploaded bytes are the "not a recording" text, proving the file
        // is passed through untouched.
        EXPECT_EQ(service.uploads().back().part("file")->data, wavBytes());

        const QList<QVariantMap> events = transportEvents();
        ASSERT_EQ(events.size(), 2);
        QVariantMap expected = common;
        expected.insert(c.fallback);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(events[0].value(it.key()), it.value()) << it.key().toStdString();
        // Only the encoder failure carries an errorCode; a rejection by the provider is described
        // by httpStatus instead.
        EXPECT_EQ(events[0].contains("errorCode"), c.recordingIsNotAudio);
        if (c.recordingIsNotAudio) {
            EXPECT_NE(events[0].value("errorCode").toInt(), 0);
        }
        EXPECT_EQ(events[1].value("event").toString(), "audio_transport_complete");
        EXPECT_EQ(events[1].value("actualTransport").toString(), "pcm_wav");
        EXPECT_EQ(events[1].value("fallbackUsed").toInt(), 1);
        EXPECT_EQ(events[1].value("fallbackReason"), c.fallback.value("fallbackReason"));
        EXPECT_NE(events[1].value("tempCleanupResult").toMap().value("result").toString(), "not_created");
    }
    expectClean();
}

// A missing recording fails with domain "Brindlecove" and code 404 before any request reaches the
// service.
TEST_F(Transcribe, AMissingRecordingIsReportedNotUploaded) {
    ASSERT_TRUE(QFile::remove(wavPath));
    platform::Error error;
    EXPECT_TRUE(transcribe(&error).isNull());
    EXPECT_EQ(error.domain, "Brindlecove");
    EXPECT_EQ(error.code, 404);
    EXPECT_TRUE(service.requests().isEmpty());
}

// A key containing CR LF is refused with 400 for the HTTP provider and for both transport-based
// providers alike. The replays counter shows that neither installed callback ran.
TEST_F(Transcribe, KeysWithControlCharactersNeverLeaveTheProgram) {
    int replays = 0;
    LXTranscriptionTransports transports;
    transports.aliyunFileTranscription = [&](const QString &, const QString &, const QString &,
                                             const QString &, platform::Error *) {
        ++replays;
        return QStringLiteral("文件");
    };
    transports.volcengineReplay = [&](const QString &, const QString &, const QString &, const QString &,
                                      const QString &, const QStringList &, const QMap<QString, QString> &,
                                      platform::Error *) {
        ++replays;
        return QStringLiteral("豆包");
    };
    LXInstallTranscriptionTransports(transports);
    // "fun-asr" is not realtime, so Aliyun takes the file-transcription path. The appID is stored
    // so Volcengine cannot fail on a missing appID before the key is checked.
    defaults().set("transcribeModel", "fun-asr");
    defaults().set("transcribeProvider.volcengine-doubao.appID", "app-1");
    for (const char *provider : {"openai", "aliyun-qwen", "volcengine-doubao"}) {
        SCOPED_TRACE(provider);
        defaults().set("transcribeProvider", provider);
        setKey(provider, LXProviderCredentialPurposeTranscribe, "sk-a\r\nX-Injected: 1");
        platform::Error error;
        EXPECT_TRUE(transcribe(&error).isNull());
        EXPECT_EQ(error.code, 400);
    }
    EXPECT_EQ(replays, 0);
    EXPECT_TRUE(service.requests().isEmpty());
}

// Any failure other than 415 ends after the single Ogg upload, with the mapped message for 401.
TEST_F(Transcribe, OtherFailuresOfTheOggUploadAreNotRetried) {
    service.setHandler([](const TranscriptionUpload &) { return fakes::respond(401, "{}"); });
    platform::Error error;
    EXPECT_TRUE(transcribe(&error).isNull());
    EXPECT_EQ(error.code, 401);
    EXPECT_EQ(error.message, "API error (401)：API Key 无效或没有模型权限。");
    EXPECT_EQ(service.uploads().size(), 1);
}

// A dropped upload is reported; sending the recording again would bill it twice.
TEST_F(Transcribe, ADroppedUploadIsReportedAndNeverSentAgain) {
    // The first request is dropped; the error keeps the transport domain and connection-lost code,
    // and the request count stays at 1.
    service.dropNextRequests(1);
    platform::Error error;
    EXPECT_TRUE(transcribe(&error).isNull());
    EXPECT_EQ(error.domain, platform::http::transportErrorDomain());
    EXPECT_EQ(error.code, platform::http::kNetworkConnectionLost);
    EXPECT_EQ(service.requests().size(), 1);
}

// An unset or empty model falls back to the provider's default model, which takes the realtime
// path. A whitespace-only model is trimmed to empty and passed on as is; since empty is not
// realtime, it goes to file transcription with an empty model.
TEST_F(Transcribe, AliyunRoutesByTheStoredModelTrimmedNotReplaced) {
    QStringList calls;
    LXTranscriptionTransports transports;
    transports.aliyunRealtimeReplay = [&](const QString &, const QString &, const QString &,
                                          const QString &model, const QString &, platform::Error *) {
        calls << "realtime|" + model;
        return QStringLiteral("实时");
    };
    transports.aliyunFileTranscription = [&](const QString &, const QString &, const QString &,
                                             const QString &model, platform::Error *) {
        calls << "file|" + model;
        return QStringLiteral("文件");
    };
    LXInstallTranscriptionTransports(transports);
    setKey("aliyun-qwen", LXProviderCredentialPurposeTranscribe, "sk-ali");
    defaults().set("transcribeProvider", "aliyun-qwen");
    struct Case {
        QString stored; // null: not stored
        QString call;
    };
    const Case cases[] = {
        {QString(), "realtime|" + LXProviderTranscribeModel("aliyun-qwen")},
        {"", "realtime|" + LXProviderTranscribeModel("aliyun-qwen")},
        {"   ", "file|"},
        {" \n\t", "file|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        calls.clear();
        if (c.stored.isNull())
            defaults().remove("transcribeModel");
        else
            defaults().set("transcribeModel", c.stored);
        transcribe(nullptr);
        EXPECT_EQ(calls, QStringList{c.call});
    }
}

// On a 200 reply, any string "text", even a blank one, gives an empty non-null result with the
// error untouched (code 0). A missing or non-string field, a non-JSON body or a JSON array gives a
// null result and 502.
TEST_F(Transcribe, RepliesWithoutUsableTextAreProtocolErrorsNotSilence) {
    struct Case {
        QByteArray body;
        QString text; // null: an error is expected
    };
    const Case cases[] = {
        {R"({"text":""})", ""},
        {R"({"text":" \n"})", ""},
        {"{}", QString()},
        {R"({"text":5})", QString()},
        {"<html>bad gateway</html>", QString()},
        {"[]", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        service.setHandler([&c](const TranscriptionUpload &) { return fakes::respond(200, c.body); });
        platform::Error error;
        const QString text = transcribe(&error);
        EXPECT_EQ(text.isNull(), c.text.isNull());
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(error.code, c.text.isNull() ? 502 : 0);
    }
}

// groq has no key at all. Volcengine has a legacy token but no appID, so its message asks for
// either the new key or the legacy pair. Both fail with 401 before any request.
TEST_F(Transcribe, MissingKeysFailBeforeAnythingIsSent) {
    struct Case {
        QString provider;
        QString message;
    };
    const Case cases[] = {
        {"groq", "请先在设置里填写转写 API Key。"},
        {"volcengine-doubao", "请填写豆包新版 API Key，或旧版 APP ID 和 Access Token。"},
    };
    setKey("volcengine-doubao", LXProviderCredentialPurposeTranscribe, "legacy-access-token");
    for (const Case &c : cases) {
        defaults().set("transcribeProvider", c.provider);
        platform::Error error;
        EXPECT_TRUE(transcribe(&error).isNull());
        EXPECT_EQ(error.code, 401);
        EXPECT_EQ(error.message, c.message);
    }
    EXPECT_TRUE(service.requests().isEmpty());
}

// While the chat provider is deepseek, the chat baseURL is ignored. Once the chat provider is
// "OpenAI" (different case), the upload follows the chat gateway, and a transcribeBaseURL
// overrides both. A custom provider without its own base URL fails with 400, and no counter moves
// past 1.
TEST_F(Transcribe, AKeyOnlyGoesToItsOwnProvidersAddress) {
    FakeTranscriptionService chatGateway;
    defaults().set("baseURL", chatGateway.baseURL());
    transcribe(nullptr);
    EXPECT_EQ(service.uploads().size(), 1);
    EXPECT_TRUE(chatGateway.requests().isEmpty());

    defaults().set("chatProvider", "OpenAI");
    transcribe(nullptr);
    EXPECT_EQ(chatGateway.uploads().size(), 1);

    FakeTranscriptionService own;
    defaults().set("transcribeBaseURL", own.baseURL() + "/v1");
    transcribe(nullptr);
    EXPECT_EQ(own.uploads().size(), 1);

    defaults().set("transcribeProvider", "custom-mine");
    defaults().remove("transcribeBaseURL");
    setKey("custom-mine", LXProviderCredentialPurposeTranscribe, "sk-custom");
    platform::Error error;
    EXPECT_TRUE(transcribe(&error).isNull());
    EXPECT_EQ(error.code, 400);
    EXPECT_EQ(chatGateway.requests().size(), 1);
    EXPECT_EQ(service.requests().size(), 1);
}

// The on-device recognizer cannot run through this upload path: it fails with 400 even with a
// baseURL pointing at the service.
TEST_F(Transcribe, TheOnDeviceRecognizerNeverUploads) {
    defaults().set("transcribeProvider", "apple-speech");
    defaults().set("baseURL", service.baseURL());
    platform::Error error;
    EXPECT_TRUE(transcribe(&error).isNull());
    EXPECT_EQ(error.code, 400);
    EXPECT_TRUE(service.requests().isEmpty());
}

// Loopback traffic is redirected to the service. The upload carries no Authorization header at all
// (null, not empty).
TEST_F(Transcribe, LocalEngineAUploadsWithoutKeyToItsLoopbackPort) {
    redirectHost("127.0.0.1", service.baseURL());
    defaults().set("transcribeProvider", "lx-local-a");
    defaults().set("transcribeModel", "local-a-model");
    platform::Error error;
    EXPECT_EQ(transcribe(&error), "ok") << error.description().toStdString();
    ASSERT_EQ(service.uploads().size(), 1);
    EXPECT_TRUE(service.uploads().front().authorization.isNull());
    // Engine A takes PCM: the recording itself is sent.
    EXPECT_EQ(*service.uploads().front().part("file")->contentType, "audio/wav");
}

// Checks what each recognizer receives. Realtime gets the recording path, the key, the default
// DashScope base, the trimmed model with its case kept, and a context made of the scene, the
// dictionary corrections and the hotwords. File transcription gets the trimmed transcribeBaseURL.
// Volcengine gets the appID, the legacy key, its default base, hotwords starting with the scene,
// and corrections keyed by the wrong spelling.
TEST_F(Transcribe, StreamingProvidersReplayTheFileThroughTheirRecognizers) {
    QStringList calls;
    LXTranscriptionTransports transports;
    transports.aliyunRealtimeReplay = [&](const QString &audio, const QString &key, const QString &base,
                                          const QString &model, const QString &context, platform::Error *) {
        calls << QStringList{"realtime", audio == wavPath ? "wav" : audio, key, base, model, context}.join(
            '|');
        return QStringLiteral("实时");
    };
    transports.aliyunFileTranscription = [&](const QString &, const QString &key, const QString &base,
                                             const QString &model, platform::Error *) {
        calls << QStringList{"file", key, base, model}.join('|');
        return QStringLiteral("文件");
    };
    transports.volcengineReplay = [&](const QString &, const QString &appID, const QString &key,
                                      const QString &base, const QString &model, const QStringList &hotwords,
                                      const QMap<QString, QString> &corrections, platform::Error *) {
        calls << QStringList{"volcengine",
                             appID,
                             key,
                             base,
                             model,
                             hotwords.join(','),
                             QStringList(corrections.keys()).join(',')}
                     .join('|');
        return QStringLiteral("豆包");
    };
    LXInstallTranscriptionTransports(transports);
    // One correction line is prepared for the hint builders and cleared again before the
    // assertions, so later tests see no dictionary.
    LXPrepareRecognitionDictionary("吉特 -> Git\n");
    setKey("aliyun-qwen", LXProviderCredentialPurposeTranscribe, "sk-ali");
    setKey("volcengine-doubao", LXProviderCredentialPurposeTranscribe, "legacy");
    defaults().set("transcribeProvider.volcengine-doubao.appID", "app-1");

    defaults().set("transcribeProvider", "aliyun-qwen");
    defaults().set("transcribeModel", " Fun-ASR-Realtime ");
    EXPECT_EQ(transcribe(nullptr, "Figma"), "实时");
    defaults().set("transcribeModel", "fun-asr");
    defaults().set("transcribeBaseURL", "  https://gateway.example  ");
    EXPECT_EQ(transcribe(nullptr), "文件");
    defaults().remove("transcribeBaseURL");
    defaults().set("transcribeProvider", "volcengine-doubao");
    defaults().set("transcribeModel", "seed-asr");
    EXPECT_EQ(transcribe(nullptr, "Figma"), "豆包");
    LXPrepareRecognitionDictionary("");

    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0], "realtime|wav|sk-ali|https://dashscope.aliyuncs.com|Fun-ASR-Realtime|"
                        "当前场景词汇：Figma\n纠错对照：吉特→Git\n可能词汇：Git");
    EXPECT_EQ(calls[1], "file|sk-ali|https://gateway.example|fun-asr");
    EXPECT_TRUE(
        calls[2].startsWith("volcengine|app-1|legacy|https://openspeech.bytedance.com|seed-asr|Figma"))
        << calls[2].toStdString();
    EXPECT_TRUE(calls[2].endsWith("|吉特"));
    EXPECT_TRUE(service.requests().isEmpty());
}

// Without an installed localEngineB transport, the engine fails with 400. Once installed, it
// receives the recording path, the stored model and the scene, and nothing goes over HTTP.
TEST_F(Transcribe, LocalEngineBGoesToItsInstalledTransportWithTheStoredModel) {
    defaults().set("transcribeProvider", "lx-local-b");
    platform::Error error;
    EXPECT_TRUE(transcribe(&error).isNull());
    EXPECT_EQ(error.code, 400) << "without the application's transport the engine is not available";

    QStringList calls;
    LXTranscriptionTransports transports;
    transports.localEngineB = [&](const QString &audio, const QString &model, const QString &scene,
                                  platform::Error *) {
        calls << QStringList{audio == wavPath ? "wav" : audio, model, scene}.join('|');
        return QStringLiteral("本地");
    };
    LXInstallTranscriptionTransports(transports);
    defaults().set("transcribeModel", "lx-asr-b1");
    EXPECT_EQ(transcribe(&error, "Figma"), "本地");
    EXPECT_EQ(calls, QStringList{"wav|lx-asr-b1|Figma"});
    EXPECT_TRUE(service.requests().isEmpty());
}

// The listener check runs before any upload; its error, including code 409, is passed through
// unchanged.
TEST_F(Transcribe, LocalEngineARefusedByItsListenerCheckSendsNothing) {
    redirectHost("127.0.0.1", service.baseURL());
    defaults().set("transcribeProvider", "lx-local-a");
    LXTranscriptionTransports transports;
    transports.localEngineAListenerCheck = [](platform::Error *error) {
        platform::setError(error, platform::Error("Brindlecove", 409, "foreign"));
        return false;
    };
    LXInstallTranscriptionTransports(transports);
    platform::Error error;
    EXPECT_TRUE(transcribe(&error).isNull());
    EXPECT_EQ(error.code, 409);
    EXPECT_TRUE(service.requests().isEmpty());
}

// A dictionary with only comment lines leaves the prompt unchanged, and a null prompt becomes an
// empty string. An empty prompt with a usable line gets its own lead sentence, which differs from
// kDefaultPrompt, ahead of the dictionary paragraph.
TEST(TranscribePrompt, GainsTheDictionaryParagraphOnlyWithUsableLines) {
    auto &defaults = platform::Defaults::standard();
    defaults.set("personalDictionary", "# only a comment\n");
    EXPECT_EQ(LXTranscribePromptByAddingPersonalDictionary("提示"), "提示");
    EXPECT_EQ(LXTranscribePromptByAddingPersonalDictionary(QString()), "");
    defaults.set("personalDictionary", "Codex\n");
    EXPECT_EQ(
        LXTranscribePromptByAddingPersonalDictionary(""),
        "这是一段中文或中英混合口述。\n\n个人词典参考（只用于提高语音识别准确率，不要把未说出的词硬加进结果；"
        "包含「错误写法 -> 正确写法」时，若语音明显对应，请优先输出正确写法）：\nCodex");
}

} // namespace
