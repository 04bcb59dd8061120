#include "kit/LXCCButtonFeedback.h"

#include "kit/LXCCActionView.h"

#include <QPointer>
#include <QTimer>

namespace {

// Kept on the button while a feedback shows: the title to put back, and which feedback is
// the newest.
const char *const originalTitleKey = "LXCCFeedbackOriginalTitle";
const char *const feedbackGenerationKey = "LXCCFeedbackGeneration";

} // namespace

void LXCCShowTemporaryButtonFeedback(QObject *sender, const QString &title) {
    auto *button = qobject_cast<LXCCActionView *>(sender);
    if (!button)
        return;
    // A feedback shown while another still shows keeps the button's own title, and only the
    // newest puts it back, so two quick clicks never leave a feedback as the title.
    const QVariant showing = button->property(originalTitleKey);
    const QString original = showing.isValid()
                                 ? showing.toString()
                                 : (button->title().isNull() ? QStringLiteral("") : button->title());
    const qulonglong generation = button->property(feedbackGenerationKey).toULongLong() + 1;
    button->setProperty(originalTitleKey, original);
    button->setProperty(feedbackGenerationKey, generation);
    button->setTitle(title.isNull() ? QStringLiteral("已执行") : title);
    button->update();
    QTimer::singleShot(850, button, [button = QPointer<LXCCActionView>(button), generation] {
        if (!button || button->property(feedbackGenerationKey).toULongLong() != generation)
            return;
        button->setTitle(button->property(originalTitleKey).toString());
        button->setProperty(originalTitleKey, QVariant());
        button->update();
    });
}

void LXCCEndTemporaryButtonFeedback(LXCCActionView *button) {
    if (!button || !button->property(originalTitleKey).isValid())
        return;
    button->setProperty(feedbackGenerationKey, button->property(feedbackGenerationKey).toULongLong() + 1);
    button->setProperty(originalTitleKey, QVariant());
}
