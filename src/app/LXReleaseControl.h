#pragma once

#include "app/LXAppParts.h"
#include "app/LXAuthorizationAPIClient.h"
#include "app/LXReleaseControlConfiguration.h"
#include "app/LXSignedPayloadVerifier.h"
#include "app/LXUpdateNotice.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// The update check of a launch: asks the app-status service once, believes only a status
// signed with the build's key, and while the last verified status demands an update keeps
// the recording shortcut off and the menu's recording item greyed out. A failed check
// changes nothing, so a network failure neither blocks nor unblocks recording. Also hosts
// the update notice. Main thread only.
class LXReleaseControl : public LXReleaseStatusCheck {
public:
    struct Hooks {
        std::function<void()> setupShortcut;
        std::function<void()> unregisterShortcut;
        std::function<void()> refreshRecordingMenuItemState;
        // Opens the download page; the user's browser in the running program.
        LXUpdateNoticeController::URLOpener openURL;
    };

    LXReleaseControl(LXReleaseControlConfiguration configuration, QString appVersion, Hooks hooks);
    ~LXReleaseControl() override;

    void setupReleaseStatusCheck() override;
    void checkAppStatusForReleaseControl() override;
    bool forceUpdateRequired() override { return releaseForceUpdateRequired_; }
    void showUpdateNotice() override;

    // Null until the setup, and for good without a 65-byte key.
    LXAuthorizationAPIClient *releaseStatusClient() const { return releaseStatusClient_.get(); }
    const LXSignedPayloadVerifier *releaseStatusVerifier() const { return releaseStatusVerifier_.get(); }
    const QString &releaseStatusMessage() const { return releaseStatusMessage_; }
    const QUrl &releaseDownloadURL() const { return releaseDownloadURL_; }
    // Null until first shown.
    LXUpdateNoticeController *updateNotice() const { return updateNotice_.get(); }

private:
    void applyVerifiedStatus(const QJsonObject &payload);

    LXReleaseControlConfiguration configuration_;
    QString appVersion_;
    Hooks hooks_;
    std::unique_ptr<LXAuthorizationAPIClient> releaseStatusClient_;
    std::unique_ptr<LXSignedPayloadVerifier> releaseStatusVerifier_;
    bool releaseForceUpdateRequired_ = false;
    QString releaseStatusMessage_;
    QUrl releaseDownloadURL_;
    // Declared last: the notice goes before the client and the verifier it points to.
    std::unique_ptr<LXUpdateNoticeController> updateNotice_;
};
