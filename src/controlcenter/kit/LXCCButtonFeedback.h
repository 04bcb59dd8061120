#pragma once

#include <QString>

class QObject;

// Shows `title` ("已执行" when null) on the sender for 0.85 s when it is an LXCCActionView,
// then puts its own title back; any other sender gets nothing.
void LXCCShowTemporaryButtonFeedback(QObject *sender, const QString &title);
