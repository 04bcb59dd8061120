#pragma once

// Makes the overview's drawn views answer assistive technologies: the rhythm chart as a chart
// with its name and its buckets as the value, the decorative waveform not at all. Safe to
// call repeatedly.
void LXCCInstallOverviewAccessibility();
