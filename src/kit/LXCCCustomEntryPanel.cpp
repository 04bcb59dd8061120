/*
 * Builds the one-line entry sheet and runs its save and cancel cycle. The constructor places fixed
 * widgets on a 352×164 content view. saveEntry asks the validation handler, then either closes
 * with LXCCEntrySaved or shows the answer in red in the hint line, and entryTextEdited restores
 * the hint on the next edit. LXCCBeginCustomEntrySheet opens the sheet window-modal, reports
 * through finished, deletes the sheet, and moves the focus to the field once the event loop turns.
 */
#include "kit/LXCCCustomEntryPanel.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCHoverButton.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCTextFields.h"
#include "kit/LXCCWindow.h"
#include "platform/UiFont.h"

#include <QAccessible>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

LXCCHoverButton *sheetButton(QWidget *parent, const QString &title, const QRectF &frame,
                             QFont::Weight weight) {
    auto *button = new LXCCHoverButton(title, parent);
    LXCCSetFrame(button, frame);
    button->setFont(platform::uiFont(13, weight));
    button->setAutoDefault(false);
    return button;
}

QString orEmpty(const QString &text) {
    // A null string becomes an empty, non-null one, so callers and the completion never receive a
    // null text.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace

LXCCCustomEntryPanel::LXCCCustomEntryPanel(const QString &message, const QString &informativeText,
                                           const QString &placeholder, QWidget *parent)
    : QDialog(parent) {
    setWindowTitle(QString());
    setFixedSize(352, 164);
    auto *content = new LXCCFlippedView(this);
    content->setGeometry(0, 0, 352, 164);
    // The window colour laid over the content lies on the opaque base that paintEvent fills.
    LXCCLayer(content, LXCCWindowColor(), 0, LXCCColor(), 0);

    m_messageLabel = LXCCLabel(message, {20, 14, 312, 20}, 13.5, QFont::DemiBold, LXCCPrimaryText());
    m_messageLabel->setParent(content);
    m_messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_defaultInformativeText = orEmpty(informativeText);
    m_informationLabel =
        LXCCLabel(m_defaultInformativeText, {20, 43, 312, 18}, 11.5, QFont::Normal, LXCCSecondaryText());
    m_informationLabel->setParent(content);
    m_informationLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The accessible name follows the label's text; saveEntry and entryTextEdited both update the
    // two together.
    m_informationLabel->setAccessibleName(m_defaultInformativeText);

    m_entryField = new LXCCAlertEntryTextField(content);
    LXCCSetFrame(m_entryField, {16, 74, 320, 32});
    m_entryField->setFont(platform::uiFont(13));
    m_entryField->setPlaceholderText(placeholder);
    // An empty message falls back to a fixed accessible name for the field.
    m_entryField->setAccessibleName(message.isEmpty() ? QStringLiteral("自定义内容名称") : message);
    // textEdited fires only for the user's edits, not for setText, so programmatic changes leave a
    // validation message in place.
    connect(m_entryField, &QLineEdit::textEdited, this, &LXCCCustomEntryPanel::entryTextEdited);

    m_cancelButton = sheetButton(content, QStringLiteral("取消"), {63, 121, 108, 32}, QFont::Medium);
    LXCCLayer(m_cancelButton, LXCCInsetColor(), 9, LXCCBorder(), 0.5);
    m_cancelButton->setBaseBackgroundColor(LXCCInsetColor());
    connect(m_cancelButton, &QPushButton::clicked, this, &LXCCCustomEntryPanel::cancelEntry);

    m_saveButton = sheetButton(content, QStringLiteral("保存"), {181, 121, 108, 32}, QFont::DemiBold);
    LXCCLayer(m_saveButton, LXCCAccent(), 9, LXCCColor(), 0);
    m_saveButton->setBaseBackgroundColor(LXCCAccent());
    m_saveButton->setTitleColor(LXCCAccentTitleText());
    // Return anywhere in the sheet saves; the field passes it on after editing.
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QPushButton::clicked, this, &LXCCCustomEntryPanel::saveEntry);
}

// The translucent window colour lies over the window's opaque base, as in the Control Center.
void LXCCCustomEntryPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), LXCCWindow::baseColor(LXCCAppearanceIsDark()));
}

void LXCCCustomEntryPanel::saveEntry() {
    // Without a handler, the message is empty and any text is accepted, even an empty one.
    const QString message =
        m_validationHandler ? m_validationHandler(orEmpty(m_entryField->text())) : QString();
    if (message.isEmpty()) {
        done(LXCCEntrySaved);
        return;
    }
    // The flag lets only the first edit after a rejected save restore the hint.
    m_showingValidationError = true;
    m_informationLabel->setText(message);
    m_informationLabel->setTextColor(LXCCRedText());
    m_informationLabel->setAccessibleName(message);
    // Tells assistive technologies that the hint line now reads the validation message.
    QAccessibleValueChangeEvent changed(m_informationLabel, message);
    QAccessible::updateAccessibility(&changed);
    // The focus returns to the field so the user can correct the text straight away.
    m_entryField->setFocus(Qt::OtherFocusReason);
    m_entryField->updateBrandFocusAppearance();
}

void LXCCCustomEntryPanel::cancelEntry() {
    done(LXCCEntryCancelled);
}

void LXCCCustomEntryPanel::reject() {
    // Escape and closing the window take the cancel path, closing with 0 without validating.
    cancelEntry();
}

// The first keystroke after a rejected save brings the hint back.
void LXCCCustomEntryPanel::entryTextEdited() {
    // Once the hint has been restored, later edits return here without changing anything.
    if (!m_showingValidationError)
        return;
    m_showingValidationError = false;
    m_informationLabel->setText(m_defaultInformativeText);
    m_informationLabel->setTextColor(LXCCSecondaryText());
    m_informationLabel->setAccessibleName(m_defaultInformativeText);
}

LXCCCustomEntryPanel *LXCCBeginCustomEntrySheet(QWidget *window, const QString &message,
                                                const QString &informativeText, const QString &placeholder,
                                                std::function<QString(const QString &)> validationHandler,
                                                std::function<void(bool, const QString &)> completion) {
    if (!window)
        return nullptr;
    // The sheet is parented to the top-level window, not to the widget passed in.
    auto *panel = new LXCCCustomEntryPanel(message, informativeText, placeholder, window->window());
    panel->setValidationHandler(std::move(validationHandler));
    QObject::connect(panel, &QDialog::finished, panel, [panel, completion = std::move(completion)](int code) {
        if (completion)
            completion(code == LXCCEntrySaved, orEmpty(panel->entryField()->text()));
        // deleteLater rather than delete, since this runs inside the panel's own finished signal.
        panel->deleteLater();
    });
    panel->setWindowModality(Qt::WindowModal);
    panel->open();
    // The guard covers the case where the sheet finishes and is deleted before the timer fires.
    const QPointer<LXCCCustomEntryPanel> guard(panel);
    // A zero-delay timer runs after open() has shown the sheet, so the focus lands on the visible
    // field.
    QTimer::singleShot(0, panel, [guard] {
        if (!guard)
            return;
        guard->entryField()->setFocus(Qt::OtherFocusReason);
        guard->entryField()->updateBrandFocusAppearance();
    });
    return panel;
}
