/*
 * Tests for the on-device speech recognizer. The recognizer is created only for US English, and
 * the tests feed it 16-bit audio at 16 kHz in chunks. A Collected object gathers what the task's
 * handler reports from the recognizer's thread, under a mutex, and wakes a waiter once a final
 * result or an error arrives. Real speech must produce partial results and then one final result:
 * its words must match the reference transcription well enough and carry ordered timings. Silence
 * must produce an empty final result, and after cancel nothing more may be reported.
 */
#include "platform/SpeechRecognizer.h"
#include "support/LibriVoxClip.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

TEST(OnDeviceSpeechRecognizer, ServesUSEnglishOnly) {
    // Matching ignores case and accepts "_" as the separator, but only US English is served:
    // "en-GB" and the empty string are refused.
    const std::pair<const char *, bool> cases[] = {{"en", true},     {"en-US", true},  {"EN_us", true},
                                                   {"zh-CN", false}, {"en-GB", false}, {"", false}};
    for (const auto &[locale, served] : cases) {
        SCOPED_TRACE(locale);
        EXPECT_EQ(platform::onDeviceSpeechRecognizerSupportsLocale(locale), served);
        const auto recognizer = platform::makeOnDeviceSpeechRecognizer(locale);
        // The factory returns null exactly for the locales that are not served; a recognizer that
        // is created reports the identifier exactly as it was given.
        EXPECT_EQ(recognizer != nullptr, served);
        if (recognizer) {
            EXPECT_EQ(recognizer->localeIdentifier(), locale);
            EXPECT_EQ(recognizer->authorizationStatus(), platform::SpeechAuthorizationStatus::Authorized);
        }
    }
}

// What one task handed its handler, collected from the recognizer's thread.
struct Collected {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<platform::SpeechRecognitionResult> results;
    std::vector<platform::Error> errors;

    // The handler is called on the recognizer's thread, so it takes the lock before appending and
    // wakes waitForEnd on every call.
    platform::SpeechResultHandler handler() {
        return [this](const std::optional<platform::SpeechRecognitionResult> &result,
                      const std::optional<platform::Error> &error) {
            std::lock_guard lock(mutex);
            if (result)
                results.push_back(*result);
            if (error)
                errors.push_back(*error);
            changed.notify_all();
        };
    }
    // Waits up to 120 s for an error or a final result; it returns false on timeout.
    bool waitForEnd() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(120), [this] {
            return !errors.empty() || (!results.empty() && results.back().isFinal);
        });
    }
};

void feed(platform::SpeechRecognitionTask &task, const QByteArray &samples) {
    // Chunks of 2048 bytes are 1024 samples; mid() shortens the last chunk when the length is not
    // a multiple of that.
    constexpr qsizetype chunk = 2 * 1024;
    for (qsizetype at = 0; at < samples.size(); at += chunk)
        task.append(samples.mid(at, chunk));
}

TEST(OnDeviceSpeechRecognizer, RecognisesAHumanEnglishRecordingWithPartialsAndAFinal) {
    const QByteArray samples = librivox::wavSamples(librivox::clipPath());
    // 16000 * 2 * 5 bytes is 5 s of 16-bit audio at 16 kHz, which is also how clipSeconds is
    // derived below.
    ASSERT_GT(samples.size(), 16000 * 2 * 5) << "pocketsphinx-testdata missing";
    const double clipSeconds = double(samples.size()) / 2 / 16000;
    auto recognizer = platform::makeOnDeviceSpeechRecognizer("en-US");
    ASSERT_TRUE(recognizer && recognizer->isAvailable()) << "pocketsphinx-en-us missing";
    Collected collected;
    platform::Error error;
    auto task = recognizer->startTask(collected.handler(), &error);
    ASSERT_TRUE(task) << error.description().toStdString();
    feed(*task, samples);
    task->endAudio();
    ASSERT_TRUE(collected.waitForEnd());

    std::lock_guard lock(collected.mutex);
    // The message after << is only built when the assertion fails, which means errors is not
    // empty, so front() is valid.
    ASSERT_TRUE(collected.errors.empty()) << collected.errors.front().description().toStdString();
    // At least two partial results must come before the final one.
    ASSERT_GE(collected.results.size(), 3u);
    const platform::SpeechRecognitionResult &final = collected.results.back();
    for (size_t i = 0; i + 1 < collected.results.size(); ++i)
        EXPECT_FALSE(collected.results[i].isFinal);
    EXPECT_GE(librivox::sharedContentWords(librivox::transcription(), final.formattedText), 0.5)
        << final.formattedText.toStdString();
    // Words only (no markers of silence or noise), in order, timed within the clip.
    EXPECT_FALSE(final.formattedText.contains('<') || final.formattedText.contains('[') ||
                 final.formattedText.contains('('));
    ASSERT_FALSE(final.segments.empty());
    QStringList words;
    double previousStart = -1;
    for (const platform::SpeechSegment &segment : final.segments) {
        words << segment.text;
        EXPECT_GT(segment.timestamp, previousStart);
        EXPECT_GT(segment.duration, 0);
        // Segment start times rise strictly, and each segment ends no later than 50 ms after the
        // clip does.
        EXPECT_LE(segment.timestamp + segment.duration, clipSeconds + 0.05);
        previousStart = segment.timestamp;
    }
    // formattedText must equal the segment texts joined by single spaces.
    EXPECT_EQ(words.join(' '), final.formattedText);
}

TEST(OnDeviceSpeechRecognizer, EndOfAudioWithoutSpeechGivesAnEmptyFinal) {
    auto recognizer = platform::makeOnDeviceSpeechRecognizer("en");
    Collected collected;
    auto task = recognizer->startTask(collected.handler());
    ASSERT_TRUE(task);
    // One second of zero bytes is silence.
    task->append(QByteArray(16000 * 2, '\0'));
    task->endAudio();
    ASSERT_TRUE(collected.waitForEnd());
    std::lock_guard lock(collected.mutex);
    EXPECT_TRUE(collected.errors.empty());
    EXPECT_TRUE(collected.results.back().formattedText.isEmpty());
}

TEST(OnDeviceSpeechRecognizer, NothingArrivesAfterCancel) {
    const QByteArray samples = librivox::wavSamples(librivox::clipPath());
    auto recognizer = platform::makeOnDeviceSpeechRecognizer("en-US");
    Collected collected;
    auto task = recognizer->startTask(collected.handler());
    ASSERT_TRUE(task);
    feed(*task, samples);
    // Counts what arrived before the cancel; nothing may be added to it afterwards.
    task->cancel();
    size_t seen = 0;
    {
        std::lock_guard lock(collected.mutex);
        seen = collected.results.size() + collected.errors.size();
    }
    // Audio and the end of it after the cancel are ignored.
    feed(*task, samples);
    task->endAudio();
    // Destroying the task ends it, so the count that follows cannot change any more, and no result
    // reported may be final.
    task.reset();
    std::lock_guard lock(collected.mutex);
    EXPECT_EQ(collected.results.size() + collected.errors.size(), seen);
    for (const auto &result : collected.results)
        EXPECT_FALSE(result.isFinal);
}

} // namespace
