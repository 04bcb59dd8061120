#pragma once

#include "account/AccountFixture.h"
#include "kit/LXCCLabel.h"
#include "signin/LXMAControls.h"
#include "signin/LXMASurfaces.h"
#include "signin/LXMATextFields.h"
#include "signin/LXMembershipAuthWindowController.h"
#include "support/ManualScheduler.h"

#include <QApplication>
#include <QMouseEvent>

#include <memory>

// The sign-in window over a client of the fake account service, its timers on a clock the
// test moves, and the sign-ins it reports counted.
class SignInWindowTest : public AccountTest {
public:
    testsupport::ManualScheduler scheduler;
    std::shared_ptr<LXMembershipManager> client;
    std::unique_ptr<LXMembershipAuthWindowController> controller;
    int successes = 0;

    void SetUp() override {
        AccountTest::SetUp();
        client = makeClient();
        controller = std::make_unique<LXMembershipAuthWindowController>(client, scheduler);
        controller->setAuthenticationSuccessHandler([this] { ++successes; });
        // Shown as on screen, so focus and visibility behave as for a user.
        window()->setAttribute(Qt::WA_DontShowOnScreen);
    }
    void TearDown() override {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget *window() const { return controller->window(); }
    const LXMAAuthControls &c() const { return controller->controls(); }
    QString message() const { return c().messageLabel->text(); }

    // What a user typing into the field causes.
    static void type(QLineEdit *field, const QString &text) {
        field->setText(text);
        emit field->textEdited(text);
    }
    // A click in the middle of the control, as the window system delivers it (a disabled
    // control gets nothing).
    static void click(QWidget *widget) {
        const QPointF at = QRectF(widget->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }
    static void key(QWidget *widget, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }
    // Until the window's request has its answer.
    void settle() {
        ASSERT_TRUE(runUntil(
            [&] { return !controller->requestInFlight() && !controller->recoveryPollInFlight(); }, 20000));
        QCoreApplication::processEvents();
    }
    void signInWith(const QString &email, const QString &password) {
        type(c().emailField, email);
        type(c().passwordField, password);
    }
    // The lines of a fixed text sent to one path, in order.
    QList<QJsonObject> bodiesTo(const QString &path) const {
        QList<QJsonObject> bodies;
        for (const fakes::FakeRequest &request : service.requestsTo(path))
            bodies << body(request);
        return bodies;
    }
    QByteArray loginFields() const {
        return "\"app_version\":\"" + LXMembershipManager::appVersion().toUtf8() + "\",\"device_id\":\"" +
               client->deviceIdentifier().toUtf8() + "\",\"device_name\":\"" +
               LXMembershipManager::deviceName().toUtf8() + "\"";
    }
};
