/*
 * Briefly swaps an action button's title for a feedback text and puts the previous title back
 * after 850 ms.
 */
#include "controlcenter/kit/LXCCButtonFeedback.h"

#include "controlcenter/kit/LXCCActionView.h"

#include <QPointer>
#include <QTimer>

void LXCCShowTemporaryButtonFeedback(QObject *sender, const QString &title) {
    auto *button = qobject_cast<LXCCActionView *>(sender);
    if (!button)
        return;
    const QString original = button->title().isNull() ? QStringLiteral("") : button->title();
    button->setTitle(title.isNull() ? QStringLiteral("已执行") : title);
    button->update();
    // The QPointer, with the button as the timer's context, keeps the restore from touching a
    // destroyed button.
    QTimer::singleShot(850, button, [button = QPointer<LXCCActionView>(button), original] {
        if (!button)
            return;
        button->setTitle(original);
        button->update();
    });
}
