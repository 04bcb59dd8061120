#pragma once

#include <QString>
#include <QStringList>

// The polish styles a comparison module can use and how its style select names them. A
// style identifier is "preset:" followed by the level (1 to 3) or "custom:" followed by a
// custom style's id; the select shows titles, so both directions are needed. All read the
// standard defaults afresh.

// The style chosen for dictation: the selected custom style at level 11, else the preset
// level (anything outside 1 to 3 counting as 1).
QString LXCCPolishComparisonStyleIdentifierForCurrentSelection();
// The three preset titles, then "自定义 · <name>" for every named custom style in stored order.
QStringList LXCCPolishComparisonStyleTitles();
// The title of an identifier; a custom style that no longer exists, and anything that is not
// an identifier, show as preset 1.
QString LXCCPolishComparisonStyleTitle(const QString &styleIdentifier);
// The identifier of a title: the first preset or custom style (stored order) of that title,
// else "preset:1".
QString LXCCPolishComparisonStyleIdentifierForTitle(const QString &title);
