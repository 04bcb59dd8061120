#pragma once

#include "account/LXMembershipServiceURL.h"
#include "app/AccountEnvironment.h"
#include "app/LXAccountPart.h"
#include "controlcenter/account/LXCCAccountPage.h"
#include "fakes/FakeAccountService.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCPageParts.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCWindow.h"
#include "platform/Runtime.h"
#include "settings/LXSettingsKeys.h"
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace accounttest {

// The account page in a window of its own, its actions answered by the application's account
// part over the fake account service. The owner's part is played here: the account message
// is kept, and the chrome refresh rebuilds the page from the part's state.
class AccountPageFixture : public testing::Test {
protected:
    void SetUp() override {
        platform::Defaults::standard().set(LXMembershipAPIBaseURLDefaultsKey, service.baseURL());
        auto made = std::make_unique<RecordingEnvironment>();
        environment = made.get();
        part = std::make_unique<LXAccountPart>(std::move(made));
        window = std::make_unique<LXCCWindow>();
        window->resize(756, 614);
        // Shown before the account part starts, so the application turning active does not
        // send a second round of requests in the middle of a test.
        window->show();
        QCoreApplication::processEvents();

        LXCCAccountPage::Environment pageEnvironment;
        pageEnvironment.actions = [this]() -> LXControlCenterAccountActions * { return part.get(); };
        pageEnvironment.card = [](const QRectF &frame) { return LXCCMakeCard(nullptr, frame); };
        pageEnvironment.button = [](const QString &title, const QRectF &frame, bool primary) {
            return LXCCMakeButton(nullptr, title, frame, primary);
        };
        pageEnvironment.message = [this] { return message; };
        pageEnvironment.setMessage = [this](const LXCCAccountMessage &next) { message = next; };
        pageEnvironment.refreshChrome = [this] {
            ++chromeRefreshes;
            build();
        };
        pageEnvironment.openSignIn = [this] { part->showMembershipAuthentication(); };
        page = std::make_unique<LXCCAccountPage>(pageEnvironment);
    }

    void TearDown() override {
        page.reset();
        window.reset();
        LXCCSetAppearanceMode(platform::AppearanceMode::Light);
    }

    // Signs in as the account the fake service knows, with these devices, and lets the
    // launch requests run out.
    void signIn(const QJsonArray &devices) {
        service.setDevices(devices);
        storeAccountSignIn(*environment->keys);
        part->setupMembership();
        settle(3);
        ASSERT_TRUE(runUntil(
            [&] { return part->membershipState().value("devices").toList().size() == devices.size(); }));
    }

    // A click in the middle of the button, as the mouse gives it (nothing while disabled).
    static void click(QWidget *widget) { kittest::click(widget, QRectF(widget->rect()).center()); }

    // Builds the page afresh from the part's state, as the window does on every show.
    void build() { buildFrom(part->membershipState()); }

    void buildFrom(const QVariantMap &state) {
        if (pageView) {
            // A rebuild may come from inside a button's own action.
            pageView->hide();
            pageView->deleteLater();
        }
        pageView = new LXCCFlippedView(window.get());
        LXCCSetFrame(pageView, QRectF(0, 0, 756, 614));
        LXCCLabel(QStringLiteral("账号与会员"), QRectF(30, 30, 560, 29), 24, QFont::DemiBold,
                  LXCCPrimaryText())
            ->setParent(pageView);
        page->buildInto(pageView, state);
        pageView->show();
        window->show();
    }

    // Lets the requests sent so far, their completions and the notifications run out.
    void settle(int requests) {
        ASSERT_TRUE(runUntil([&] { return service.requests().size() >= requests; }));
        platform::Runtime::current()
            .queue(QStringLiteral("com.quolmar.brindlecove.membership"),
                   platform::WorkQueue::Kind::Concurrent)
            .waitUntilIdle();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The texts of the page's labels, top to bottom within each card.
    QStringList texts() const {
        QStringList found;
        for (const LXCCTextLabel *label : pageView->findChildren<LXCCTextLabel *>())
            found << label->text();
        return found;
    }

    LXCCTextLabel *label(const QString &text) const {
        for (LXCCTextLabel *found : pageView->findChildren<LXCCTextLabel *>())
            if (found->text() == text)
                return found;
        return nullptr;
    }

    LXCCActionView *button(const QString &title) const {
        for (LXCCActionView *found : pageView->findChildren<LXCCActionView *>())
            if (found->title() == title)
                return found;
        return nullptr;
    }

    // The page drawn as a person would see it; written to BRINDLECOVE_RENDER_DIR when set.
    QImage render(const QString &name, bool dark) {
        return kittest::renderWindow(window.get(), QStringLiteral("account"), name, dark, 1);
    }

    fakes::FakeAccountService service;
    RecordingEnvironment *environment = nullptr;
    std::unique_ptr<LXAccountPart> part;
    std::unique_ptr<LXCCWindow> window;
    LXCCFlippedView *pageView = nullptr;
    std::unique_ptr<LXCCAccountPage> page;
    LXCCAccountMessage message;
    int chromeRefreshes = 0;
};

// Two devices: this one and another; a third was signed out and is not listed.
inline QJsonArray twoDevices() {
    return QJsonArray{
        QJsonObject{
            {"device_id", "lxm_this"}, {"device_name", "工作站"}, {"status", "active"}, {"current", true}},
        QJsonObject{{"device_id", "lxm_other"},
                    {"device_name", "书房的电脑"},
                    {"status", "active"},
                    {"current", false}},
        QJsonObject{{"device_id", "lxm_old"}, {"device_name", "旧电脑"}, {"status", "revoked"}}};
}

} // namespace accounttest
