#pragma once

#include "platform/MainLoopScheduler.h"
#include "platform/SpeechRecognizer.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <variant>
#include <vector>

namespace testsupport {

// A recognition the test drives: it keeps the audio it is fed and hands the handler the
// results and errors the test gives it, at once or on a drivable clock.
class ScriptedSpeechTask final : public platform::SpeechRecognitionTask {
public:
    explicit ScriptedSpeechTask(platform::SpeechResultHandler handler) : handler_(std::move(handler)) {}

    void append(const QByteArray &pcm16) override {
        std::lock_guard lock(mutex_);
        if (!ended_ && !cancelled_)
            received_ += pcm16;
    }
    void endAudio() override {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    void cancel() override {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }

    // Ignored once the task is cancelled, as a real recognizer stays silent then.
    void deliver(const platform::SpeechRecognitionResult &result) { call(result, std::nullopt); }
    void fail(const platform::Error &error) { call(std::nullopt, error); }

    using Step = std::variant<platform::SpeechRecognitionResult, platform::Error>;
    // Each step `seconds` after now on `clock`.
    void play(platform::MainLoopScheduler &clock, const std::vector<std::pair<double, Step>> &script) {
        for (const auto &[seconds, step] : script)
            clock.after(seconds, [this, step = step] {
                if (const auto *result = std::get_if<platform::SpeechRecognitionResult>(&step))
                    deliver(*result);
                else
                    fail(std::get<platform::Error>(step));
            });
    }

    QByteArray received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    bool ended() const {
        std::lock_guard lock(mutex_);
        return ended_;
    }
    bool cancelled() const {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

private:
    void call(const std::optional<platform::SpeechRecognitionResult> &result,
              const std::optional<platform::Error> &error) {
        if (!cancelled())
            handler_(result, error);
    }

    platform::SpeechResultHandler handler_;
    mutable std::mutex mutex_;
    QByteArray received_;
    bool ended_ = false;
    bool cancelled_ = false;
};

// What the scripted recognizers of one test answer, and what they were asked. Main thread.
class ScriptedSpeech {
public:
    QStringList supportedLocales{QStringLiteral("en-US")};
    platform::SpeechAuthorizationStatus status = platform::SpeechAuthorizationStatus::Authorized;
    bool available = true;
    QStringList requestedLocales;
    // The answer a request for authorization waits for; call it to answer.
    std::function<void(platform::SpeechAuthorizationStatus)> pendingAuthorization;
    // Every task started, the last one at the back; kept alive after the controller drops them.
    std::vector<std::shared_ptr<ScriptedSpeechTask>> tasks;

    std::shared_ptr<ScriptedSpeechTask> task() const { return tasks.empty() ? nullptr : tasks.back(); }

    platform::SpeechRecognizerFactory factory() {
        return [this](const QString &locale) -> std::unique_ptr<platform::SpeechRecognizer> {
            requestedLocales << locale;
            if (!supportedLocales.contains(locale))
                return nullptr;
            return std::make_unique<Recognizer>(*this, locale);
        };
    }

private:
    class Recognizer final : public platform::SpeechRecognizer {
    public:
        Recognizer(ScriptedSpeech &script, QString locale) : script_(script), locale_(std::move(locale)) {}
        QString localeIdentifier() const override { return locale_; }
        bool isAvailable() const override { return script_.available; }
        platform::SpeechAuthorizationStatus authorizationStatus() const override { return script_.status; }
        void requestAuthorization(std::function<void(platform::SpeechAuthorizationStatus)> answer) override {
            script_.pendingAuthorization = std::move(answer);
        }
        std::shared_ptr<platform::SpeechRecognitionTask> startTask(platform::SpeechResultHandler handler,
                                                                   platform::Error *) override {
            script_.tasks.push_back(std::make_shared<ScriptedSpeechTask>(std::move(handler)));
            return script_.tasks.back();
        }

    private:
        ScriptedSpeech &script_;
        QString locale_;
    };
};

} // namespace testsupport
