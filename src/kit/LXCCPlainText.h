#pragma once

#include <QString>

// A tooltip that shows `text` as written. Qt shows a tooltip that looks like markup as rich
// text, so an error message from a server, a model name or a transcript holding "<b>" or
// "<img src=…>" would otherwise be rendered instead of read.
QString LXCCPlainToolTip(const QString &text);
