/*
 * A fixed-width window showing the update status of the running version, with buttons to check
 * again and to open a download address. The launch verdict arrives through updateAppStatus; a
 * manual check asks the API client, has the signed status verified and fills the status line
 * through showCheckedStatus. Both paths may replace the download address and end in
 * updateButtonStates, which enables the buttons, balances each label's line width and fits the
 * window height to the text. Colours follow the light or dark appearance and are reapplied on
 * every show.
 */
#include "app/LXUpdateNotice.h"

#include "app/LXAuthorizationAPIClient.h"
#include "app/LXSignedPayloadVerifier.h"
#include "platform/DesktopColorScheme.h"
#include "platform/Json.h"
#include "platform/UiFont.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWindowWidth = 420;
constexpr int kMargin = 22;

QString orFallback(const QString &text, const QString &fallback) {
    return text.isEmpty() ? fallback : text;
}

// The narrowest width, up to `width`, at which the text still takes as many lines as at
// `width`: the lines come out even instead of leaving a word or two alone on the last one.
int balancedWrapWidth(const QFont &font, const QString &text, int width) {
    const QFontMetricsF metrics(font);
    // Measured in a box 1e6 tall, so the text is never clipped and each extra line adds height.
    const auto height = [&](int w) {
        return metrics.boundingRect(QRectF(0, 0, w, 1e6), Qt::TextWordWrap, text).height();
    };
    // A height rather than a count, but equal line counts give equal heights, so comparing heights
    // compares lines.
    const double lines = height(width);
    // The search never goes below half the width: a text that fits on one line even at 188 px out
    // of 376 ends up with 188.
    int narrow = width / 2;
    int wide = width;
    while (narrow < wide) {
        // Binary search for the smallest width whose height is not above the reference; from 188
        // and 376 the first probe is 282.
        const int middle = (narrow + wide) / 2;
        if (height(middle) <= lines)
            wide = middle;
        else
            narrow = middle + 1;
    }
    return wide;
}

} // namespace

QUrl LXAnnouncedDownloadURL(const QJsonObject &payload) {
    const QString text =
        platform::json::string(payload.value(QStringLiteral("download_url"))).value_or(QString());
    if (text.isEmpty())
        return {};
    // Strict parsing marks malformed text invalid instead of repairing it, and an invalid address
    // comes back empty, which callers take as none announced.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

LXUpdateNoticeController::LXUpdateNoticeController(LXAuthorizationAPIClient *APIClient,
                                                   const LXSignedPayloadVerifier *verifier,
                                                   QString appVersion, QUrl downloadURL, URLOpener openURL)
    : QWidget(nullptr, Qt::Window), APIClient_(APIClient), verifier_(verifier),
      appVersion_(std::move(appVersion)), downloadURL_(std::move(downloadURL)), openURL_(std::move(openURL)),
      statusTitleLabel_(new QLabel(this)), statusDetailLabel_(new QLabel(this)),
      updateLabel_(new QLabel(this)), checkUpdateButton_(new QPushButton(QStringLiteral("检查更新"), this)),
      downloadButton_(new QPushButton(QStringLiteral("打开下载页"), this)) {
    setWindowTitle(QStringLiteral("Brindlecove"));
    setFixedWidth(kWindowWidth);

    statusTitleLabel_->setFont(platform::uiFont(17, QFont::DemiBold));
    statusDetailLabel_->setFont(platform::uiFont(13));
    updateLabel_->setFont(platform::uiFont(13));
    for (QLabel *label : {statusTitleLabel_, statusDetailLabel_, updateLabel_}) {
        // The status service's messages (an error's among them, which is not signed) are
        // shown as written, never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // Outside a compulsory update there is nothing to say in the two upper lines.
    statusTitleLabel_->hide();
    statusDetailLabel_->hide();
    updateLabel_->setText(QStringLiteral("更新状态：尚未检查"));
    for (QPushButton *button : {checkUpdateButton_, downloadButton_}) {
        button->setFont(platform::uiFont(13));
        button->setAutoDefault(false);
    }
    connect(checkUpdateButton_, &QPushButton::clicked, this, [this] { checkUpdate(); });
    connect(downloadButton_, &QPushButton::clicked, this, [this] { openDownload(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(checkUpdateButton_);
    buttons->addWidget(downloadButton_);
    auto *layout = new QVBoxLayout(this);
    // The bottom margin is 18 px against 22 on the other sides.
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin - 4);
    layout->setSpacing(10);
    layout->addWidget(statusTitleLabel_);
    layout->addWidget(statusDetailLabel_);
    layout->addWidget(updateLabel_);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    applyColors();
    updateButtonStates();
}

void LXUpdateNoticeController::checkUpdate() {
    // Without a client or verifier the button is disabled, and a call leaves the label unchanged.
    if (!APIClient_ || !verifier_)
        return;
    updateLabel_->setText(QStringLiteral("更新状态：正在检查…"));
    updateButtonStates();
    // The reply may arrive after the window is destroyed; the QPointer makes the callback return
    // then.
    QPointer<LXUpdateNoticeController> weakSelf(this);
    APIClient_->fetchAppStatusForVersion(appVersion_, [weakSelf](const LXAuthorizationAPIResult &result) {
        if (!weakSelf)
            return;
        LXUpdateNoticeController &self = *weakSelf;
        // No reply: the client's error message is shown, or a retry hint when it is empty.
        if (!result.reply) {
            self.updateLabel_->setText(
                QStringLiteral("更新状态：检查失败，%1")
                    .arg(orFallback(result.error.message, QStringLiteral("请稍后重试"))));
            self.updateButtonStates();
            return;
        }
        platform::Error error;
        // Only the "signed_status" envelope that the verifier accepts is used; a rejected one
        // shows the verifier's message or a fixed text.
        const auto payload = self.verifier_->verifiedPayloadForEnvelope(
            result.reply->value(QStringLiteral("signed_status")), &error);
        if (!payload) {
            self.updateLabel_->setText(QStringLiteral("更新状态：验证失败，%1")
                                           .arg(orFallback(error.message, QStringLiteral("服务端签名无效"))));
            self.updateButtonStates();
            return;
        }
        self.showCheckedStatus(*payload);
    });
}

void LXUpdateNoticeController::showCheckedStatus(const QJsonObject &payload) {
    // Missing fields fall back to a dash for the latest version, no message and not forced.
    const QString latest =
        platform::json::string(payload.value(QStringLiteral("latest_version"))).value_or(QStringLiteral("—"));
    const QString message =
        platform::json::string(payload.value(QStringLiteral("message"))).value_or(QString());
    const bool force = platform::json::boolean(payload.value(QStringLiteral("force_update"))).value_or(false);
    // The address changes only when the payload announces a valid one; otherwise the earlier one
    // stays.
    if (const QUrl announced = LXAnnouncedDownloadURL(payload); !announced.isEmpty())
        downloadURL_ = announced;
    // Unlike updateAppStatus, a forced answer here changes only this line, not the red title or
    // the detail line.
    updateLabel_->setText(QStringLiteral("更新状态：%1最新版本 %2%3")
                              .arg(force ? QStringLiteral("必须更新，") : QStringLiteral("当前版本可用，"),
                                   latest,
                                   message.isEmpty() ? QString() : QStringLiteral(" · %1").arg(message)));
    updateButtonStates();
}

void LXUpdateNoticeController::updateAppStatus(const QString &message, bool forceUpdate,
                                               const QUrl &downloadURL) {
    // An empty address keeps the one given at construction or announced earlier.
    if (!downloadURL.isEmpty())
        downloadURL_ = downloadURL;
    updateLabel_->setText(QStringLiteral("更新状态：%1%2")
                              .arg(forceUpdate ? QStringLiteral("必须更新，") : QString(),
                                   orFallback(message, QStringLiteral("当前版本可正常使用"))));
    if (forceUpdate) {
        statusTitleLabel_->setText(QStringLiteral("需要更新 Brindlecove"));
        statusDetailLabel_->setText(
            QStringLiteral("当前版本已经低于服务端最低支持版本，请下载新版后再继续录音。"));
        statusTitleLabel_->show();
        statusDetailLabel_->show();
    }
    updateButtonStates();
}

void LXUpdateNoticeController::openDownload() {
    // With no address or no opener the click does nothing; with no address the button is disabled
    // anyway.
    if (!downloadURL_.isEmpty() && openURL_)
        openURL_(downloadURL_);
}

// Called after every change of the texts: the window keeps its width and grows or
// shrinks to the wrapped lines, which each label balances.
void LXUpdateNoticeController::updateButtonStates() {
    checkUpdateButton_->setEnabled(APIClient_ && verifier_);
    downloadButton_->setEnabled(!downloadURL_.isEmpty());
    for (QLabel *label : {statusTitleLabel_, statusDetailLabel_, updateLabel_})
        label->setMaximumWidth(balancedWrapWidth(label->font(), label->text(), kWindowWidth - 2 * kMargin));
    // The layout's height for the fixed width, taken after the label widths are set, becomes the
    // window's fixed height, so the user cannot resize it.
    setFixedHeight(heightForWidth(kWindowWidth));
}

// The appearance may have changed while the window was hidden.
void LXUpdateNoticeController::showEvent(QShowEvent *event) {
    applyColors();
    QWidget::showEvent(event);
}

// The title in the system red of the appearance, the other lines in the secondary label
// colour (the text colour at half strength).
void LXUpdateNoticeController::applyColors() {
    const bool dark = platform::applicationDrawsDark();
    const QColor red = dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    const QColor secondary = dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
    // Primary text is drawn at alpha 217 of 255, about 85 %.
    const QColor primary = dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
    const QColor background = dark ? QColor(50, 50, 50) : QColor(236, 236, 236);
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, background);
    windowPalette.setColor(QPalette::WindowText, primary);
    windowPalette.setColor(QPalette::Button, dark ? QColor(85, 85, 85) : QColor(252, 252, 252));
    windowPalette.setColor(QPalette::ButtonText, primary);
    // Disabled button text takes the secondary colour, so a disabled button reads dimmer.
    windowPalette.setColor(QPalette::Disabled, QPalette::ButtonText, secondary);
    setPalette(windowPalette);
    // Without it the Window colour set above is not painted behind the widget.
    setAutoFillBackground(true);
    // Each label gets its own palette, so the window's WindowText stays primary for the buttons
    // and everything else.
    const auto paint = [](QLabel *label, const QColor &color) {
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, color);
        label->setPalette(labelPalette);
    };
    paint(statusTitleLabel_, red);
    paint(statusDetailLabel_, secondary);
    paint(updateLabel_, secondary);
}
