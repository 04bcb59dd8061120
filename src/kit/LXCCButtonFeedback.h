#pragma once

#include <QString>

class LXCCActionView;
class QObject;

// Shows `title` ("已执行" when null) on the sender for 0.85 s when it is an LXCCActionView,
// then puts its own title back (a feedback shown over another keeps the button's own title
// for the newest to put back); any other sender gets nothing.
void LXCCShowTemporaryButtonFeedback(QObject *sender, const QString &title);

// Ends a feedback still showing on `button` without putting its title back: for work that
// shows its own titles on the button from now on, which the feedback's end must not
// overwrite.
void LXCCEndTemporaryButtonFeedback(LXCCActionView *button);
