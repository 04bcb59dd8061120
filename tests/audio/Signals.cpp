/*
 * Generates float test signals (sines and silence), converts them to and from little-endian 16-bit
 * PCM, measures the Pearson correlation of two signals at an offset, and builds file paths under
 * the test home directory.
 */
#include "Signals.h"

#include "support/TestEnvironment.h"

#include <cmath>
#include <numbers>

namespace testsignal {

std::vector<float> tone(double frequency, double seconds, double amplitude, double rate) {
    // The length truncates seconds × rate, so 0.01 s at 44100 Hz gives 441 samples.
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    return out;
}

std::vector<float> silence(double seconds, double rate) {
    return std::vector<float>(static_cast<size_t>(seconds * rate), 0.0f);
}

QByteArray pcm16(const std::vector<float> &mono) {
    QByteArray bytes(qsizetype(mono.size()) * 2, Qt::Uninitialized);
    for (size_t i = 0; i < mono.size(); ++i) {
        // Clamping to [−1, 32767/32768] before scaling by 32768 maps −1 to −32768 and the top to
        // 32767, so the cast never overflows.
        const auto value =
            static_cast<qint16>(std::lround(std::clamp(mono[i], -1.0f, 32767.0f / 32768) * 32768));
        // Low byte first: little-endian sample order.
        bytes[qsizetype(2 * i)] = char(value & 0xff);
        bytes[qsizetype(2 * i + 1)] = char((value >> 8) & 0xff);
    }
    return bytes;
}

std::vector<float> fromPCM16(const QByteArray &pcm) {
    // An odd trailing byte is ignored.
    std::vector<float> out(static_cast<size_t>(pcm.size() / 2));
    for (size_t i = 0; i < out.size(); ++i) {
        const auto low = static_cast<quint8>(pcm[qsizetype(2 * i)]);
        const auto high = static_cast<quint8>(pcm[qsizetype(2 * i + 1)]);
        // Casting to qint16 sign-extends the 16-bit value; dividing by 32768 undoes the scaling in
        // pcm16.
        out[i] = static_cast<float>(static_cast<qint16>(low | (high << 8))) / 32768.0f;
    }
    return out;
}

double correlation(const std::vector<float> &a, const std::vector<float> &b, size_t offsetB) {
    // n is the overlap of a with b shifted by offsetB, and 0 when the offset passes the end of b.
    const size_t n = b.size() > offsetB ? std::min(a.size(), b.size() - offsetB) : 0;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = a[i], y = b[i + offsetB];
        sa += x;
        sb += y;
        saa += x * x;
        sbb += y * y;
        sab += x * y;
    }
    if (n == 0)
        return 0;
    // cov, va and vb are n times the covariance and variances; the factor cancels in the ratio.
    const double cov = sab - sa * sb / double(n);
    const double va = saa - sa * sa / double(n), vb = sbb - sb * sb / double(n);
    // A constant signal has zero variance and gives 0 instead of a division by zero.
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
}

QString pathInHome(const QString &name) {
    return testsupport::homeDirectory() + QLatin1Char('/') + name;
}

} // namespace testsignal
