#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class LXAuthorizationAPIClient;
class LXSignedPayloadVerifier;
class QLabel;
class QPushButton;

// The update notice: a small window of its own that shows what the app-status service
// said about the running version, checks again on demand and opens the download page. A
// check started here only informs: it changes the notice and its download address, never
// whether recording is allowed. Created once by the release control and kept; closing it
// only hides it. Main thread only.
class LXUpdateNoticeController : public QWidget {
    Q_OBJECT
public:
    using URLOpener = std::function<void(const QUrl &url)>;

    // The client and the verifier belong to the release control, which outlives the
    // notice; either may be null (no key in this build), and then no check can run.
    LXUpdateNoticeController(LXAuthorizationAPIClient *APIClient, const LXSignedPayloadVerifier *verifier,
                             QString appVersion, QUrl downloadURL, URLOpener openURL);

    // "检查更新": asks the service and shows its verified answer in the status line.
    void checkUpdate();
    // A verified status of the launch check; a compulsory one also sets the red title and
    // the detail line, which nothing resets afterwards.
    void updateAppStatus(const QString &message, bool forceUpdate, const QUrl &downloadURL);
    // "打开下载页".
    void openDownload();
    void updateButtonStates();

    const QUrl &downloadURL() const { return downloadURL_; }
    QLabel *updateLabel() const { return updateLabel_; }
    QLabel *statusTitleLabel() const { return statusTitleLabel_; }
    QLabel *statusDetailLabel() const { return statusDetailLabel_; }
    QPushButton *checkUpdateButton() const { return checkUpdateButton_; }
    QPushButton *downloadButton() const { return downloadButton_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyColors();
    void showCheckedStatus(const QJsonObject &payload);

    LXAuthorizationAPIClient *APIClient_;
    const LXSignedPayloadVerifier *verifier_;
    QString appVersion_;
    QUrl downloadURL_;
    URLOpener openURL_;
    QLabel *statusTitleLabel_;
    QLabel *statusDetailLabel_;
    QLabel *updateLabel_;
    QPushButton *checkUpdateButton_;
    QPushButton *downloadButton_;
};

// A "download_url" member that is a non-empty string and a valid address; empty otherwise.
QUrl LXAnnouncedDownloadURL(const QJsonObject &payload);
