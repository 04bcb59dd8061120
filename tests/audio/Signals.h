#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Generated test signals: nothing here comes from a recording.
namespace testsignal {

// A sine of `frequency` Hz at `amplitude` (full scale 1.0).
std::vector<float> tone(double frequency, double seconds, double amplitude, double rate);
std::vector<float> silence(double seconds, double rate);
// Normalized PCM16 bytes of a mono float signal.
QByteArray pcm16(const std::vector<float> &mono);
// Mono samples decoded back from PCM16 bytes, as floats.
std::vector<float> fromPCM16(const QByteArray &pcm);
// Pearson correlation of two signals over their common length.
double correlation(const std::vector<float> &a, const std::vector<float> &b, size_t offsetB = 0);
// A file in the test home.
QString pathInHome(const QString &name);

} // namespace testsignal
