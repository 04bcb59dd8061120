#pragma once

#include <QString>

#include <optional>

// The small rules of the comparison tools, apart from their views.

// A test recording shorter than this is thrown away: too little to transcribe.
inline constexpr double LXCCComparisonMinimumRecordingSeconds = 0.35;

// The shared temperature of the polish modules: rounded to one decimal (halves away from
// zero), then kept within 0 to 1; NaN gives 0.
double LXCCPolishComparisonTemperature(double value);
// What the temperature field holds when it is exactly one decimal number with white space
// around it; nothing for anything else (letters, a number followed by letters, "nan").
std::optional<double> LXCCParsePolishComparisonTemperature(const QString &text);
// A module's status after a successful run: "完成 · 1.25 秒", negative durations shown as 0.
QString LXCCPolishComparisonFinishedStatus(double seconds);

// The name of a test recording in the private temporary root: the prefix, a new UUID, ".wav".
QString LXCCComparisonRecordingFileName(const QString &prefix);
// The name of the private copy of a chosen audio file: "brindlecove-polish-comparison-",
// a new UUID and the chosen file's extension reduced to ASCII letters and digits ("audio"
// when nothing is left), so no name the user chose reaches the path.
QString LXCCPolishComparisonUploadFileName(const QString &chosenFileName);
