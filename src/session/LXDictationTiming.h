#pragma once

#include <QString>

#include <optional>

// The human-readable timing of the last dictation. Seconds are printed as measured (a
// negative value after a clock change stays negative). Without `polishSeconds` the polish
// was skipped (raw-transcript mode). `localRuntimeLabel` names how a local engine served.
QString LXDictationTimingText(double transcribeSeconds, std::optional<double> polishSeconds,
                              double totalSeconds, const QString &transcribeModelLabel,
                              const QString &localRuntimeLabel, const QString &polishModelLabel);
