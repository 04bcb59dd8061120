/*
 * Runs a launch's release control against a fake signed app-status service and checks what it does
 * to the shortcut, the menu, the update notice and the browser. Launch builds the control with
 * hooks that record each request in order and sets up the status check at once. Its check() waits
 * until the fake service has seen the request, then lets every queued completion run. LogLines
 * collects the program's log for the length of a scope. The cases cover a compulsory update, the
 * launch after one, failing or unverifiable replies, checks that must not be sent, and a manual
 * check from the notice.
 */
#include "app/LXReleaseControl.h"
#include "fakes/FakeAppStatusService.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Queues.h"
#include "support/EventLoop.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <mutex>

namespace {

using fakes::FakeAppStatusService;
using fakes::respond;

// The configured download address, which the control keeps whenever a reply gives none or an empty
// one.
const QUrl kConfiguredDownload(QStringLiteral("https://download.example.com/brindlecove"));

// The lines the program logs while it lives.
class LogLines {
public:
    LogLines() {
        // The lambda captures this, so the object must outlive any logging while the observer is
        // installed; the mutex guards both the append here and the copy in lines().
        platform::setLogObserver([this](const QString &line) {
            std::lock_guard lock(mutex_);
            lines_ << line;
        });
    }
    // Clears the observer, so lines logged after the scope ends are no longer collected.
    ~LogLines() { platform::setLogObserver({}); }
    QStringList lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

// A launch's release control against the fake service, with what it asks of the shortcut,
// the menu and the browser written down in order.
struct Launch {
    // A null key or base URL means the fake service's own. A non-null empty one is passed through
    // as given, which is how the tests configure a missing key. The last configuration field is
    // true; the test with the switch off passes false.
    explicit Launch(FakeAppStatusService &service, QByteArray key = {}, QString baseURL = {})
        : control(LXReleaseControlConfiguration{QUrl(baseURL.isNull() ? service.baseURL() : baseURL),
                                                key.isNull() ? service.signingKey().publicPoint() : key,
                                                kConfiguredDownload, true},
                  QStringLiteral("1.0.4"),
                  LXReleaseControl::Hooks{[this] { calls << QStringLiteral("setupShortcut"); },
                                          [this] { calls << QStringLiteral("unregisterShortcut"); },
                                          [this] { calls << QStringLiteral("refreshMenu"); },
                                          [this](const QUrl &url) { opened << url; }}) {
        // The check is set up at construction, before any test calls check().
        control.setupReleaseStatusCheck();
    }

    // The launch check, until its answer has been handled.
    void check(FakeAppStatusService &service) {
        // The count before the call is the baseline, so a second check on the same service waits
        // for its own request and not an earlier one.
        const int before = service.requestCount();
        control.checkAppStatusForReleaseControl();
        // Waits only until the request arrives; settle() then lets the handling of the reply
        // finish.
        ASSERT_TRUE(runUntil([&] { return service.requestCount() > before; }));
        settle();
    }
    // Lets every queued completion run.
    static void settle() {
        // Drains the utility work queue first, then processes pending events three times so that
        // events it posted are handled too.
        platform::WorkQueue::utility().waitUntilIdle();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Hook calls in order, e.g. {"unregisterShortcut", "refreshMenu"} after a compulsory update.
    QStringList calls;
    QList<QUrl> opened;
    // Declared after calls and opened, so both lists exist before the control whose hooks append
    // to them.
    LXReleaseControl control;
};

// A null message or download leaves that member out of the payload, while an empty QString("")
// puts in an empty member.
QJsonObject status(bool force, const QString &message = QString(), const QString &download = QString()) {
    QJsonObject payload{{"force_update", force}, {"latest_version", "2.0.0"}};
    if (!message.isNull())
        payload["message"] = message;
    if (!download.isNull())
        payload["download_url"] = download;
    return payload;
}

TEST(ReleaseControlTest, ACompulsoryUpdateTurnsTheShortcutOffGreysTheMenuAndShowsTheNotice) {
    FakeAppStatusService service("1.0.4");
    service.replyWithStatus(status(true, "此版本已停用", "https://download.example.com/2.0.0"));
    Launch launch(service);
    // Nothing is blocked before the launch check has been answered.
    EXPECT_FALSE(launch.control.forceUpdateRequired());
    launch.check(service);

    EXPECT_TRUE(launch.control.forceUpdateRequired());
    // The shortcut is unregistered before the menu is refreshed.
    EXPECT_EQ(launch.calls, (QStringList{"unregisterShortcut", "refreshMenu"}));
    EXPECT_EQ(launch.control.releaseStatusMessage(), "此版本已停用");
    EXPECT_EQ(launch.control.releaseDownloadURL(), QUrl("https://download.example.com/2.0.0"));
    LXUpdateNoticeController *notice = launch.control.updateNotice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->updateLabel()->text(), "更新状态：必须更新，此版本已停用");
    EXPECT_EQ(notice->statusTitleLabel()->text(), "需要更新 Brindlecove");
    EXPECT_FALSE(notice->statusTitleLabel()->isHidden());
    EXPECT_EQ(notice->statusDetailLabel()->text(),
              "当前版本已经低于服务端最低支持版本，请下载新版后再继续录音。");
    // The button opens the address from the reply, not the configured one.
    notice->downloadButton()->click();
    EXPECT_EQ(launch.opened, (QList<QUrl>{QUrl("https://download.example.com/2.0.0")}));
    EXPECT_EQ(service.requestCount(), 1);
    EXPECT_TRUE(service.problems().isEmpty()) << service.problems().join('\n').toStdString();
}

TEST(ReleaseControlTest, TheNextLaunchStartsUnblockedAndStaysSoWhenTheStatusAllowsIt) {
    FakeAppStatusService service("1.0.4");
    service.replyWithStatus(status(true));
    {
        // The block scope destroys the blocked launch's control before the next launch is built.
        Launch blocked(service);
        blocked.check(service);
        ASSERT_TRUE(blocked.control.forceUpdateRequired());
    }
    service.replyWithStatus(status(false, QString(), QString("")));
    Launch next(service);
    // The block is not carried over: the next launch starts unblocked even before its own check.
    EXPECT_FALSE(next.control.forceUpdateRequired());
    next.check(service);
    EXPECT_FALSE(next.control.forceUpdateRequired());
    EXPECT_EQ(next.calls, (QStringList{"setupShortcut", "refreshMenu"}));
    EXPECT_FALSE(next.control.updateNotice()) << "only a compulsory update opens the notice";
    EXPECT_EQ(next.control.releaseStatusMessage(), "当前版本可正常使用");
    EXPECT_EQ(next.control.releaseDownloadURL(), kConfiguredDownload)
        << "an empty address keeps the known one";
}

TEST(ReleaseControlTest, AFailedCheckChangesNothingAndIsLogged) {
    struct Case {
        const char *name;
        fakes::FakeResponse reply;
        bool otherKey;
        QString logLine;
    };
    FakeAppStatusService service("1.0.4");
    // The envelope is signed with the service key, but that case's Launch is configured with
    // another key's point, so verification fails.
    const QByteArray signedForce =
        QJsonDocument(
            QJsonObject{{"signed_status", service.signingKey().envelope(R"({"force_update":true})")}})
            .toJson();
    const Case cases[] = {
        {"403", respond(403, R"({"message":"版本已停用","status":"blocked"})"), false,
         "Brindlecove app-status check failed: 版本已停用"},
        {"not JSON", respond(200, "<html>"), false, "Brindlecove app-status check failed: "},
        {"no envelope", respond(200, R"({"status":"ok"})"), false,
         "Brindlecove app-status signature failed: 授权签名算法无效。"},
        {"signed with another key", respond(200, signedForce), true,
         "Brindlecove app-status signature failed: 授权签名验证失败。"},
    };
    for (const Case &c : cases) {
        service.replyWith(c.reply);
        fakes::TestSigningKey otherKey;
        Launch launch(service, c.otherKey ? otherKey.publicPoint() : QByteArray());
        // LogLines is made after the Launch, so anything logged while the control is built and set
        // up is not counted.
        LogLines log;
        launch.check(service);
        EXPECT_FALSE(launch.control.forceUpdateRequired()) << c.name;
        EXPECT_TRUE(launch.calls.isEmpty()) << c.name;
        EXPECT_EQ(launch.control.releaseStatusMessage(), "") << c.name;
        EXPECT_FALSE(launch.control.updateNotice()) << c.name;
        // Each failure logs exactly one line; only its start is compared, which leaves the
        // parser's own text free in the "not JSON" case.
        ASSERT_EQ(log.lines().size(), 1) << c.name;
        EXPECT_TRUE(log.lines().front().startsWith(c.logLine))
            << c.name << ": " << log.lines().front().toStdString();
    }
}

TEST(ReleaseControlTest, NeverAsksWithoutAKeyOrWithTheSwitchOffAndRefusesAPlainRemoteAddress) {
    FakeAppStatusService service("1.0.4");
    {
        LogLines log;
        // An empty key and a point cut to 64 bytes both leave the control without a client and a
        // verifier, so the check sends nothing and logs nothing.
        for (const QByteArray &key : {QByteArray(""), service.signingKey().publicPoint().left(64)}) {
            Launch launch(service, key);
            EXPECT_FALSE(launch.control.releaseStatusClient());
            EXPECT_FALSE(launch.control.releaseStatusVerifier());
            launch.control.checkAppStatusForReleaseControl();
            Launch::settle();
        }
        // With the switch false and no hooks, setup and check must also stay silent.
        LXReleaseControl off(LXReleaseControlConfiguration{QUrl(service.baseURL()),
                                                           service.signingKey().publicPoint(),
                                                           kConfiguredDownload, false},
                             QStringLiteral("1.0.4"), {});
        off.setupReleaseStatusCheck();
        off.checkAppStatusForReleaseControl();
        Launch::settle();
        EXPECT_TRUE(log.lines().isEmpty());
    }
    {
        // The redirect would send a plain-http request for this host to the fake service, so the
        // zero request count below shows that the control refused the address before asking.
        platform::http::setHostRedirectForTesting(QStringLiteral("status.example.com"),
                                                  QUrl(service.baseURL()));
        Launch plain(service, QByteArray(), QStringLiteral("http://status.example.com/api"));
        LogLines log;
        plain.control.checkAppStatusForReleaseControl();
        // Waits for the log line rather than for a request, since none is sent.
        ASSERT_TRUE(runUntil([&] { return !log.lines().isEmpty(); }));
        platform::http::clearHostRedirectsForTesting();
        EXPECT_EQ(log.lines(),
                  QStringList{"Brindlecove app-status check failed: 授权服务必须使用 HTTPS，本机测试除外。"});
        EXPECT_FALSE(plain.control.forceUpdateRequired());
    }
    // None of the launches in this test reached the service.
    EXPECT_EQ(service.requestCount(), 0);
}

TEST(ReleaseControlTest, ACheckFromTheNoticeInformsButNeverBlocksRecording) {
    FakeAppStatusService service("1.0.4");
    Launch launch(service);
    launch.check(service);
    // Clears the calls from the launch check, so only those of the manual check would remain.
    launch.calls.clear();
    launch.control.showUpdateNotice();
    LXUpdateNoticeController *notice = launch.control.updateNotice();
    ASSERT_TRUE(notice);

    service.replyWithStatus(status(true, "请尽快更新", "https://download.example.com/2.0.0"));
    notice->checkUpdateButton()->click();
    // The pending text is shown as soon as the button is clicked, before any reply.
    EXPECT_EQ(notice->updateLabel()->text(), "更新状态：正在检查…");
    // The answer has been shown once the label no longer ends with the ellipsis.
    ASSERT_TRUE(runUntil([&] { return !notice->updateLabel()->text().endsWith(u'…'); }));
    EXPECT_EQ(notice->updateLabel()->text(), "更新状态：必须更新，最新版本 2.0.0 · 请尽快更新");
    // A manual check shows the result without the compulsory-update title.
    EXPECT_TRUE(notice->statusTitleLabel()->isHidden());
    EXPECT_EQ(notice->downloadURL(), QUrl("https://download.example.com/2.0.0"));
    // The reply demands an update, yet the block, the known download address and the hooks are
    // left as they were.
    EXPECT_FALSE(launch.control.forceUpdateRequired());
    EXPECT_EQ(launch.control.releaseDownloadURL(), kConfiguredDownload);
    EXPECT_TRUE(launch.calls.isEmpty());
    // One request from the launch check and one from the manual check.
    EXPECT_EQ(service.requestCount(), 2);
}

} // namespace
