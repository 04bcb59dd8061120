/*
 * Tests the update-notice controller against a fake app-status service. Each test builds a client
 * and a signature verifier aimed at the fake, has the controller check for an update or receive a
 * launch status, then reads back label texts, button states and the URLs the controller asked to
 * open. The Notice helper declares client and verifier before the controller, so both exist when
 * the controller's constructor takes their addresses and are destroyed only after it. checkedLine
 * starts a check and spins the event loop until the label stops ending in an ellipsis, which is
 * how a test knows the asynchronous answer arrived; tests set the fake's reply before each call.
 */
#include "app/LXAuthorizationAPIClient.h"
#include "app/LXSignedPayloadVerifier.h"
#include "app/LXUpdateNotice.h"
#include "fakes/FakeAppStatusService.h"
#include "platform/Queues.h"
#include "support/EventLoop.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTextLayout>
#include <QTextOption>

#include <gtest/gtest.h>

namespace {

using fakes::FakeAppStatusService;
using fakes::respond;

// A notice wired to the fake service the way the release control wires it.
struct Notice {
    // The opener lambda appends each URL the controller wants opened to opened, so tests can see
    // download clicks without launching anything; the verifier is given the fake's public key.
    explicit Notice(FakeAppStatusService &service, QUrl download = {})
        : client(QUrl(service.baseURL())), verifier(service.signingKey().publicPoint()),
          notice(&client, &verifier, QStringLiteral("1.0.4"), std::move(download),
                 [this](const QUrl &url) { opened << url; }) {}

    // If runUntil times out, the EXPECT records a failure but the current label text is still
    // returned, so the caller's comparison shows what was on screen.
    QString checkedLine() {
        notice.checkUpdate();
        EXPECT_TRUE(runUntil([&] { return !notice.updateLabel()->text().endsWith(u'…'); }));
        return notice.updateLabel()->text();
    }

    LXAuthorizationAPIClient client;
    LXSignedPayloadVerifier verifier;
    QList<QUrl> opened;
    LXUpdateNoticeController notice;
};

// Without a download URL the download button is disabled and openDownload opens nothing. A
// controller given null client and verifier disables the check button, and checkUpdate leaves the
// unchecked text in place.
TEST(UpdateNoticeTest, StartsUncheckedWithButtonsForWhatItHas) {
    FakeAppStatusService service("1.0.4");
    Notice wired(service);
    EXPECT_EQ(wired.notice.updateLabel()->text(), "更新状态：尚未检查");
    EXPECT_TRUE(wired.notice.checkUpdateButton()->isEnabled());
    EXPECT_FALSE(wired.notice.downloadButton()->isEnabled()) << "no download page known";
    wired.notice.openDownload();
    EXPECT_TRUE(wired.opened.isEmpty());

    // A build without a key has no client and no verifier: nothing to check with.
    LXUpdateNoticeController keyless(nullptr, nullptr, QStringLiteral("1.0.4"), QUrl("https://d.example.com"),
                                     {});
    EXPECT_FALSE(keyless.checkUpdateButton()->isEnabled());
    EXPECT_TRUE(keyless.downloadButton()->isEnabled());
    keyless.checkUpdate();
    EXPECT_EQ(keyless.updateLabel()->text(), "更新状态：尚未检查");
    // Zero requests covers both controllers: neither wired nor keyless reached the service.
    EXPECT_EQ(service.requestCount(), 0);
}

// Cases: an empty message and an absent one give the same line; a forced update appends its
// message after a separator; a missing latest version shows a dash; fields of the wrong type are
// ignored, so the string force_update counts as not forced and the numeric version and message
// count as absent.
TEST(UpdateNoticeTest, ShowsEachVerifiedStatusInOneLine) {
    struct Case {
        QJsonObject payload;
        QString line;
    };
    const Case cases[] = {
        {{{"force_update", false}, {"latest_version", "2.1.0"}, {"message", ""}},
         "更新状态：当前版本可用，最新版本 2.1.0"},
        {{{"force_update", false}, {"latest_version", "2.1.0"}}, "更新状态：当前版本可用，最新版本 2.1.0"},
        {{{"force_update", true}, {"latest_version", "3.0"}, {"message", "旧版已停用"}},
         "更新状态：必须更新，最新版本 3.0 · 旧版已停用"},
        {{{"message", "一切正常"}}, "更新状态：当前版本可用，最新版本 — · 一切正常"},
        {{{"force_update", "yes"}, {"latest_version", 3}, {"message", 5}},
         "更新状态：当前版本可用，最新版本 —"},
    };
    FakeAppStatusService service("1.0.4");
    Notice wired(service);
    for (const Case &c : cases) {
        service.replyWithStatus(c.payload);
        // Each pass replaces the fake's reply and runs a full check, so the cases share one
        // controller and one fake.
        EXPECT_EQ(wired.checkedLine(), c.line);
    }
    // Even the forced-update case leaves the status title hidden: the check path never shows it,
    // only updateAppStatus does.
    EXPECT_TRUE(wired.notice.statusTitleLabel()->isHidden());
    EXPECT_TRUE(service.problems().isEmpty()) << service.problems().join('\n').toStdString();
}

// A 503 with a message gives the check-failed line carrying that message; a 200 whose
// signed_status does not verify gives the verification-failed line instead.
TEST(UpdateNoticeTest, SaysWhetherTheCheckOrTheSignatureFailed) {
    FakeAppStatusService service("1.0.4");
    Notice wired(service, QUrl("https://download.example.com/"));
    service.replyWith(respond(503, R"({"message":"服务维护中"})"));
    EXPECT_EQ(wired.checkedLine(), "更新状态：检查失败，服务维护中");
    service.replyWith(respond(200, R"({"signed_status":{"algorithm":"ECDSA_P256_SHA256","payload":"e30",)"
                                   R"("signature":"MEUCIQ"}})"));
    EXPECT_EQ(wired.checkedLine(), "更新状态：验证失败，授权签名验证失败。");
    // After both failures the download URL given at construction is still set and the check button
    // is usable again.
    EXPECT_EQ(wired.notice.downloadURL(), QUrl("https://download.example.com/"));
    EXPECT_TRUE(wired.notice.checkUpdateButton()->isEnabled());
}

// The error's message is not signed: whatever markup it holds is shown as written.
TEST(UpdateNoticeTest, TheServiceTextIsShownAsWrittenNeverAsMarkup) {
    FakeAppStatusService service("1.0.4");
    Notice wired(service);
    service.replyWith(
        respond(503, R"({"message":"<a href=\"https://evil.example/\"><img src=\"x\">点此</a>"})"));
    EXPECT_EQ(wired.checkedLine(),
              R"(更新状态：检查失败，<a href="https://evil.example/"><img src="x">点此</a>)");
    // All three labels must use plain text, so Qt does not turn the tags in the service's message
    // into a link or an image.
    for (const QLabel *label :
         {wired.notice.updateLabel(), wired.notice.statusTitleLabel(), wired.notice.statusDetailLabel()})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

// A download_url in a verified status enables the button, and a click goes through the opener
// lambda to opened.
TEST(UpdateNoticeTest, AnAnnouncedPageEnablesTheDownloadButton) {
    FakeAppStatusService service("1.0.4");
    Notice wired(service);
    service.replyWithStatus({{"download_url", "https://download.example.com/2.0"}});
    wired.checkedLine();
    ASSERT_TRUE(wired.notice.downloadButton()->isEnabled());
    wired.notice.downloadButton()->click();
    EXPECT_EQ(wired.opened, (QList<QUrl>{QUrl("https://download.example.com/2.0")}));

    // Later answers without an address never take the known one away.
    service.replyWithStatus({{"download_url", ""}});
    // Neither an empty download_url in a verified status nor an empty URL passed to
    // updateAppStatus clears the address learned earlier.
    wired.checkedLine();
    wired.notice.updateAppStatus(QString(), false, QUrl());
    EXPECT_EQ(wired.notice.downloadURL(), QUrl("https://download.example.com/2.0"));
}

// Not forced and no message: the plain usable line with the title hidden. Forced: the label gets
// the must-update prefix, the title is shown in full red (red component 255) and the given URL
// enables the download button.
TEST(UpdateNoticeTest, TheLaunchChecksCompulsoryStatusSetsTheRedTitleForGood) {
    FakeAppStatusService service("1.0.4");
    Notice wired(service);
    wired.notice.updateAppStatus(QString(), false, QUrl());
    EXPECT_EQ(wired.notice.updateLabel()->text(), "更新状态：当前版本可正常使用");
    EXPECT_TRUE(wired.notice.statusTitleLabel()->isHidden());

    wired.notice.updateAppStatus(QString(), true, QUrl("https://download.example.com/3"));
    EXPECT_EQ(wired.notice.updateLabel()->text(), "更新状态：必须更新，当前版本可正常使用");
    EXPECT_EQ(wired.notice.statusTitleLabel()->text(), "需要更新 Brindlecove");
    EXPECT_EQ(wired.notice.statusTitleLabel()->palette().color(QPalette::WindowText).red(), 255);
    EXPECT_TRUE(wired.notice.downloadButton()->isEnabled());

    // A later unforced status changes only the label; the title and the detail text stay, which is
    // what "for good" in the test name means.
    wired.notice.updateAppStatus(QStringLiteral("可以继续使用"), false, QUrl());
    EXPECT_EQ(wired.notice.updateLabel()->text(), "更新状态：可以继续使用");
    EXPECT_FALSE(wired.notice.statusTitleLabel()->isHidden());
    EXPECT_FALSE(wired.notice.statusDetailLabel()->text().isEmpty());
}

// The lines of a label's text as the label wraps it at its own width.
QStringList wrappedLines(const QLabel *label) {
    // Rebuilds the label's word wrapping with QTextLayout at the label's font and content width,
    // and returns each line's substring so line lengths can be compared.
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // Each line gets its width before the next is created; createLine returns an invalid line once
    // all text is placed, ending the loop.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        lines << label->text().mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// The forced status fills the detail label with text that must wrap to at least two lines, whose
// last line holds at least a third of the first: a 30-character first line needs a last line of 10
// or more. The label's right edge must also stay 22 pixels inside the widget.
TEST(UpdateNoticeTest, WrappedLinesComeOutEvenWithoutAWordLeftAlone) {
    FakeAppStatusService service("1.0.4");
    Notice wired(service);
    wired.notice.updateAppStatus(QString(), true, QUrl());
    // activate computes the child geometries without showing the widget, so contentsRect and
    // geometry hold real sizes.
    wired.notice.layout()->activate();
    const QStringList lines = wrappedLines(wired.notice.statusDetailLabel());
    ASSERT_GE(lines.size(), 2);
    EXPECT_GE(lines.last().size() * 3, lines.first().size()) << lines.join('|').toStdString();
    EXPECT_LE(wired.notice.statusDetailLabel()->geometry().right(), wired.notice.width() - 22);
}

// The controller is destroyed while its request is in flight. The test waits until the fake has
// the request, then drains the utility work queue and the event loop so any late reply is
// delivered; it passes if that reply touches nothing of the destroyed controller.
TEST(UpdateNoticeTest, AnswersForANoticeThatIsGoneAreDropped) {
    FakeAppStatusService service("1.0.4");
    LXAuthorizationAPIClient client{QUrl(service.baseURL())};
    LXSignedPayloadVerifier verifier(service.signingKey().publicPoint());
    {
        LXUpdateNoticeController notice(&client, &verifier, QStringLiteral("1.0.4"), QUrl(), {});
        notice.checkUpdate();
    }
    ASSERT_TRUE(runUntil([&] { return service.requestCount() == 1; }));
    platform::WorkQueue::utility().waitUntilIdle();
    QCoreApplication::processEvents();
    SUCCEED() << "no access to the destroyed notice (the sanitizer build would catch one)";
}

} // namespace
