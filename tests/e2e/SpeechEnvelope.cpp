/*
 * Decodes an audio file to 16-bit PCM, reduces it to a per-frame RMS loudness envelope, and
 * measures how well a speech envelope lines up anywhere inside a recording's envelope.
 * LoudnessEnvelope builds the envelopes, and BestEnvelopeMatch slides one over the other, scoring
 * each offset with Pearson correlation.
 */
#include "SpeechEnvelope.h"

#include "platform/AudioFileDecoder.h"

#include <QtEndian>

#include <cmath>
#include <numeric>

namespace {

// 160 samples per frame, which is 10 ms if the decoded audio is 16 kHz.
constexpr int kSamplesPerFrame = 16000 / 100;

double correlation(const double *a, const double *b, size_t count) {
    const double meanA = std::accumulate(a, a + count, 0.0) / count;
    const double meanB = std::accumulate(b, b + count, 0.0) / count;
    double products = 0, squaresA = 0, squaresB = 0;
    for (size_t i = 0; i < count; ++i) {
        products += (a[i] - meanA) * (b[i] - meanB);
        squaresA += (a[i] - meanA) * (a[i] - meanA);
        squaresB += (b[i] - meanB) * (b[i] - meanB);
    }
    // A constant window has no variance, so it scores 0 instead of dividing by zero.
    return squaresA > 0 && squaresB > 0 ? products / std::sqrt(squaresA * squaresB) : 0;
}

} // namespace

std::optional<std::vector<double>> LoudnessEnvelope(const QString &audioPath, platform::Error *error) {
    platform::AudioFileDecoder::OpenFailure failure = platform::AudioFileDecoder::OpenFailure::None;
    const auto decoder = platform::AudioFileDecoder::open(audioPath, &failure, error);
    if (!decoder)
        return std::nullopt;
    QByteArray pcm, chunk;
    // An empty chunk ends the stream, and any read failure discards everything read so far.
    do {
        if (!decoder->readChunk(chunk, error))
            return std::nullopt;
        pcm += chunk;
    } while (!chunk.isEmpty());

    std::vector<double> envelope;
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    // Trailing samples that do not fill a frame are dropped; 500 samples give 3 frames.
    for (qsizetype start = 0; start + kSamplesPerFrame <= count; start += kSamplesPerFrame) {
        double sum = 0;
        for (qsizetype i = start; i < start + kSamplesPerFrame; ++i) {
            const double sample = qFromLittleEndian(samples[i]);
            sum += sample * sample;
        }
        envelope.push_back(std::sqrt(sum / kSamplesPerFrame));
    }
    return envelope;
}

double BestEnvelopeMatch(const std::vector<double> &speech, const std::vector<double> &recording) {
    // -1 also means no alignment fits, since correlation never falls below -1.
    if (speech.empty() || recording.size() < speech.size())
        return -1;
    double best = -1;
    for (size_t lag = 0; lag + speech.size() <= recording.size(); ++lag)
        best = std::max(best, correlation(speech.data(), recording.data() + lag, speech.size()));
    return best;
}
