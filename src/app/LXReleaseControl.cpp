/*
 * Runs one release-status check. Setup creates the verifier and the service client only for a
 * 65-byte key. The check then fetches the status for this app version, verifies its signed_status
 * envelope and applies the payload. Applying sets the force flag, the message and the download
 * URL, turns the shortcut off or back on through the hooks, and refreshes the menu item and any
 * notice already open. The check does nothing until setup has run.
 */
#include "app/LXReleaseControl.h"

#include "platform/Json.h"
#include "platform/Log.h"

namespace {

constexpr qsizetype kP256PublicKeyLength = 65;

} // namespace

LXReleaseControl::LXReleaseControl(LXReleaseControlConfiguration configuration, QString appVersion,
                                   Hooks hooks)
    : configuration_(std::move(configuration)), appVersion_(std::move(appVersion)), hooks_(std::move(hooks)) {
}

LXReleaseControl::~LXReleaseControl() = default;

void LXReleaseControl::setupReleaseStatusCheck() {
    // State is reset before the key check, so even a build without a usable key offers the
    // configured download page.
    releaseDownloadURL_ = configuration_.downloadPageURL;
    releaseStatusMessage_ = QStringLiteral("");
    releaseForceUpdateRequired_ = false;
    if (configuration_.statusPublicKey.size() != kP256PublicKeyLength)
        return;
    releaseStatusVerifier_ = std::make_unique<LXSignedPayloadVerifier>(configuration_.statusPublicKey);
    releaseStatusClient_ = std::make_unique<LXAuthorizationAPIClient>(configuration_.statusServiceURL);
}

void LXReleaseControl::checkAppStatusForReleaseControl() {
    // Returns without asking when the check is disabled or setup found no usable key.
    if (!configuration_.updateCheckEnabled || !releaseStatusClient_ || !releaseStatusVerifier_)
        return;
    // The client is ours and drops its completion when it goes, so `this` is alive here.
    releaseStatusClient_->fetchAppStatusForVersion(appVersion_, [this](
                                                                    const LXAuthorizationAPIResult &result) {
        // A failed fetch or a failed signature check leaves the flag, the message and the shortcut
        // as they were.
        if (!result.reply) {
            platform::log(
                QStringLiteral("Brindlecove app-status check failed: %1").arg(result.error.message));
            return;
        }
        platform::Error error;
        const auto payload = releaseStatusVerifier_->verifiedPayloadForEnvelope(
            result.reply->value(QStringLiteral("signed_status")), &error);
        if (!payload) {
            platform::log(QStringLiteral("Brindlecove app-status signature failed: %1").arg(error.message));
            return;
        }
        applyVerifiedStatus(*payload);
    });
}

void LXReleaseControl::applyVerifiedStatus(const QJsonObject &payload) {
    // A missing or non-boolean force_update counts as false; a missing message takes the default
    // text.
    const bool force = platform::json::boolean(payload.value(QStringLiteral("force_update"))).value_or(false);
    releaseForceUpdateRequired_ = force;
    releaseStatusMessage_ = platform::json::string(payload.value(QStringLiteral("message")))
                                .value_or(QStringLiteral("当前版本可正常使用"));
    if (const QUrl announced = LXAnnouncedDownloadURL(payload); !announced.isEmpty())
        releaseDownloadURL_ = announced;

    if (force) {
        if (hooks_.unregisterShortcut)
            hooks_.unregisterShortcut();
        showUpdateNotice();
    } else if (hooks_.setupShortcut) {
        hooks_.setupShortcut();
    }
    if (hooks_.refreshRecordingMenuItemState)
        hooks_.refreshRecordingMenuItemState();
    // Only refreshes a notice that already exists; a status that does not force an update never
    // opens one.
    if (updateNotice_)
        updateNotice_->updateAppStatus(releaseStatusMessage_, force, releaseDownloadURL_);
}

void LXReleaseControl::showUpdateNotice() {
    // Built once and reused on later calls; while no download URL is known, it starts with the
    // configured page.
    if (!updateNotice_) {
        updateNotice_ = std::make_unique<LXUpdateNoticeController>(
            releaseStatusClient_.get(), releaseStatusVerifier_.get(), appVersion_,
            releaseDownloadURL_.isEmpty() ? configuration_.downloadPageURL : releaseDownloadURL_,
            hooks_.openURL);
    }
    // Skips the refresh when there is no forced update and no message, for example when the notice
    // opens before any verified status has arrived.
    if (releaseForceUpdateRequired_ || !releaseStatusMessage_.isEmpty())
        updateNotice_->updateAppStatus(releaseStatusMessage_, releaseForceUpdateRequired_,
                                       releaseDownloadURL_);
    updateNotice_->show();
    updateNotice_->raise();
    updateNotice_->activateWindow();
}
