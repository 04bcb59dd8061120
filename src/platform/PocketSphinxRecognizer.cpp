/*
 * Offline US English speech recognition built on PocketSphinx. The recognizer checks that the
 * model files are installed and starts one task per utterance. Each task owns a worker thread that
 * loads the model and decodes. Callers push 16-bit PCM chunks with append and close with endAudio
 * or cancel; these calls only queue data under the mutex and wake the worker, so they never wait
 * for decoding. The worker swaps the queue out and feeds it to the decoder. It sends a partial
 * reading after each quarter second of new audio when the words change, and a final reading once
 * the audio has ended. Results and errors reach the handler on the worker thread, and deliver
 * drops them once the task is cancelled.
 */
#include "platform/SpeechRecognizer.h"

#include <QFileInfo>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

namespace platform {
namespace {

// Debian's US English model (package pocketsphinx-en-us).
const QString kModelRoot = QStringLiteral("/usr/share/pocketsphinx/model/en-us");
const QString kAcousticModel = kModelRoot + QStringLiteral("/en-us");
const QString kLanguageModel = kModelRoot + QStringLiteral("/en-us.lm.bin");
const QString kDictionary = kModelRoot + QStringLiteral("/cmudict-en-us.dict");

const QString kErrorDomain = QStringLiteral("platform.speech");
// Frame numbers are divided by this to give seconds: frame 250 starts at 2.5 s.
constexpr double kFramesPerSecond = 100;
constexpr int kSampleRate = 16000;
// Partial hypotheses are asked for after this much new audio: often enough for the words
// to follow the voice, rarely enough that the back-trace costs little.
constexpr size_t kPartialEverySamples = kSampleRate / 4;

// Markers, silences and noises of the model are not words; "word(2)" is a second
// pronunciation of "word".
QString spokenWord(const char *token) {
    // Empty tokens and tokens starting with <, [ or + give an empty text, which resultOf skips.
    if (!token || !*token || *token == '<' || *token == '[' || *token == '+')
        return {};
    QString word = QString::fromUtf8(token);
    const qsizetype variant = word.indexOf(QLatin1Char('('));
    // Only a parenthesis after the first character counts: "read(2)" becomes "read", while a token
    // that starts with "(" is kept whole.
    return variant > 0 ? word.left(variant) : word;
}

// Walks the decoder's current segmentation and keeps only spoken words, each with its start and
// length in seconds; with isFinal false it reads the hypothesis mid-utterance.
SpeechRecognitionResult resultOf(ps_decoder_t *decoder, bool isFinal) {
    SpeechRecognitionResult result;
    result.isFinal = isFinal;
    QStringList words;
    for (ps_seg_t *seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
        const QString word = spokenWord(ps_seg_word(seg));
        if (word.isEmpty())
            continue;
        int startFrame = 0;
        int endFrame = 0;
        ps_seg_frames(seg, &startFrame, &endFrame);
        words << word;
        // Frames are inclusive at both ends, hence the +1: a word on frames 50 to 149 starts at
        // 0.5 s and lasts 1.0 s.
        result.segments.push_back(
            {word, startFrame / kFramesPerSecond, (endFrame - startFrame + 1) / kFramesPerSecond});
    }
    result.formattedText = words.join(QLatin1Char(' '));
    return result;
}

class PocketSphinxTask final : public SpeechRecognitionTask {
public:
    // The worker starts at once and captures this, so every member it touches must outlive it; the
    // destructor's cancel joins it first.
    explicit PocketSphinxTask(SpeechResultHandler handler) : handler_(std::move(handler)) {
        worker_ = std::thread([this] { run(); });
    }
    ~PocketSphinxTask() override { cancel(); }

    void append(const QByteArray &pcm16) override {
        // A chunk shorter than one 16-bit sample is dropped; an odd trailing byte of a longer
        // chunk is ignored when the worker halves the byte count.
        if (pcm16.size() < 2)
            return;
        std::lock_guard lock(mutex_);
        // Audio is refused after endAudio or cancel, so the last batch the worker takes together
        // with ended_ holds all of the audio.
        if (ended_ || cancelled_)
            return;
        pending_.push_back(pcm16);
        wake_.notify_one();
    }
    void endAudio() override {
        std::lock_guard lock(mutex_);
        ended_ = true;
        wake_.notify_one();
    }
    void cancel() override {
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
            // Queued audio is dropped at once so the worker finds nothing more to decode.
            pending_.clear();
            wake_.notify_one();
        }
        // The join waits for the decoder to stop and be freed. It is skipped when cancel runs on
        // the worker itself, for example when the handler cancels or destroys the task, since a
        // thread cannot join itself.
        if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
            worker_.join();
    }

private:
    bool isCancelled() {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

    void deliver(const std::optional<SpeechRecognitionResult> &result, const std::optional<Error> &error) {
        // The handler is called outside the lock, on the worker thread.
        if (!isCancelled())
            handler_(result, error);
    }

    void run() {
        // The model is loaded on the worker, so starting a task never blocks the caller; a load
        // failure reaches the handler as error 1.
        cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", kAcousticModel.toUtf8().constData(),
                                       "-lm", kLanguageModel.toUtf8().constData(), "-dict",
                                       kDictionary.toUtf8().constData(), nullptr);
        ps_decoder_t *decoder = config ? ps_init(config) : nullptr;
        // Whichever of config and decoder was made is freed after the error is reported.
        if (!decoder || ps_start_utt(decoder) < 0) {
            deliver(std::nullopt, Error(kErrorDomain, 1, QStringLiteral("本地语音识别模型无法加载。")));
            if (decoder)
                ps_free(decoder);
            if (config)
                cmd_ln_free_r(config);
            return;
        }
        // decode returns after the final result, a decoding error or a cancel; on each of these
        // paths the decoder is freed here.
        decode(decoder);
        ps_free(decoder);
        cmd_ln_free_r(config);
    }

    void decode(ps_decoder_t *decoder) {
        size_t samplesSincePartial = 0;
        QString lastPartial;
        for (;;) {
            std::deque<QByteArray> chunks;
            bool ended = false;
            {
                std::unique_lock lock(mutex_);
                // Sleeps until there is audio, an end or a cancel; the predicate absorbs spurious
                // wake-ups.
                wake_.wait(lock, [this] { return cancelled_ || ended_ || !pending_.empty(); });
                if (cancelled_)
                    return;
                // The queue is swapped out under the lock and decoded outside it, so append never
                // waits for the decoder. ended is read in the same locked section, so no chunk
                // queued before endAudio is left behind.
                chunks.swap(pending_);
                ended = ended_;
            }
            for (const QByteArray &chunk : chunks) {
                // A cancel waits for the decoder: let it not wait for a whole backlog.
                if (isCancelled())
                    return;
                const size_t samples = size_t(chunk.size()) / 2;
                // A decoding error ends the task with error 2 and no final result.
                if (ps_process_raw(decoder, reinterpret_cast<const int16 *>(chunk.constData()), samples,
                                   FALSE, FALSE) < 0) {
                    deliver(std::nullopt, Error(kErrorDomain, 2, QStringLiteral("本地语音识别失败。")));
                    return;
                }
                samplesSincePartial += samples;
                // With 4000 samples per partial, chunks of 1600 samples give a partial after every
                // third chunk. The counter restarts at zero, so the 800 samples of excess are not
                // carried over.
                if (samplesSincePartial >= kPartialEverySamples) {
                    samplesSincePartial = 0;
                    deliverPartial(decoder, lastPartial);
                }
            }
            if (ended) {
                // Ending the utterance lets the decoder finish its search before the final
                // segments are read.
                ps_end_utt(decoder);
                deliver(resultOf(decoder, true), std::nullopt);
                return;
            }
        }
    }

    // A new reading of the audio so far, when it says something else than the last one.
    void deliverPartial(ps_decoder_t *decoder, QString &lastPartial) {
        SpeechRecognitionResult partial = resultOf(decoder, false);
        // An empty reading, or one equal to the last one sent, is not delivered, so the handler
        // sees only changes.
        if (partial.formattedText.isEmpty() || partial.formattedText == lastPartial)
            return;
        lastPartial = partial.formattedText;
        deliver(partial, std::nullopt);
    }

    SpeechResultHandler handler_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QByteArray> pending_;
    bool ended_ = false;
    bool cancelled_ = false;
    std::thread worker_;
};

class PocketSphinxRecognizer final : public SpeechRecognizer {
public:
    // The locale is stored as given and only reported back.
    explicit PocketSphinxRecognizer(QString locale) : locale_(std::move(locale)) {
        // The library logs every step of every utterance to standard error by default.
        static std::once_flag quiet;
        // The once flag lets the first recognizer silence the library's log for the whole process.
        std::call_once(quiet, [] { err_set_logfp(nullptr); });
    }
    QString localeIdentifier() const override { return locale_; }
    bool isAvailable() const override {
        // Only checks that the model's files are present; whether they actually load shows only
        // when a task's worker starts.
        return QFileInfo(kAcousticModel).isDir() && QFileInfo(kLanguageModel).isFile() &&
               QFileInfo(kDictionary).isFile();
    }
    std::shared_ptr<SpeechRecognitionTask> startTask(SpeechResultHandler handler, Error *error) override {
        // Missing files fail here, synchronously and with error 1, before any thread is started.
        if (!isAvailable()) {
            setError(error, Error(kErrorDomain, 1, QStringLiteral("本地语音识别模型无法加载。")));
            return nullptr;
        }
        return std::make_shared<PocketSphinxTask>(std::move(handler));
    }

private:
    QString locale_;
};

} // namespace

bool onDeviceSpeechRecognizerSupportsLocale(const QString &locale) {
    // Case, surrounding blanks and underscores are ignored: " en_US " becomes "en-us" and is
    // accepted, while "en-GB" is not.
    const QString normalized = locale.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    return normalized == QLatin1String("en") || normalized == QLatin1String("en-us");
}

std::unique_ptr<SpeechRecognizer> makeOnDeviceSpeechRecognizer(const QString &locale) {
    if (!onDeviceSpeechRecognizerSupportsLocale(locale))
        return nullptr;
    return std::make_unique<PocketSphinxRecognizer>(locale);
}

} // namespace platform
