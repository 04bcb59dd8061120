/*
 * Moves the sign-in window through its states with the controller and renders it at a device pixel
 * ratio of 1 or 2. It then samples colours at points given in window coordinates. SetUp saves the
 * current appearance, forces light, installs a drawn icon and opens password login. TearDown puts
 * the saved appearance back, so a test can switch to dark without affecting later tests. Some
 * tests check nothing beyond rendering.
 */
#include "SignInWindowFixture.h"

#include "kit/KitTestSupport.h"
#include "kit/LXCCAppearance.h"
#include "platform/Appearance.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>

// Renders the sign-in window in its states, light and dark, at 1x and 2x. With
// BRINDLECOVE_RENDER_DIR set the images are kept there to be looked at; the checks here are
// the colours a user sees where the drawing puts them.
namespace {

using S = LXMAAuthDisplayState;

// 144 by 144 pixels drawn at scale 2, which gives 72-point artwork at 2x. The gradient covers
// every pixel, and the three white half-ellipse arcs (90° to 270°, in Qt's sixteenths of a degree)
// each move 9 right and grow 4 taller.
QImage sampleIcon() {
    QImage icon(144, 144, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    QLinearGradient gradient(0, 0, 72, 72);
    gradient.setColorAt(0, QColor(40, 200, 180));
    gradient.setColorAt(1, QColor(30, 110, 200));
    painter.fillRect(QRect(0, 0, 72, 72), gradient);
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i)
        painter.drawArc(QRectF(22 + i * 9, 24 - i * 2, 14, 24 + i * 4), 90 * 16, 180 * 16);
    return icon;
}

class SignInRender : public SignInWindowTest {
public:
    void SetUp() override {
        SignInWindowTest::SetUp();
        // Saved so TearDown can restore it.
        previous = platform::applicationAppearance();
        LXCCSetAppearanceMode(platform::AppearanceMode::Light);
        controller->setAppIcon(sampleIcon());
        controller->showPasswordLogin();
    }
    void TearDown() override {
        LXCCSetAppearanceMode(previous);
        SignInWindowTest::TearDown();
    }

    QImage render(const QString &name, double scale = 1) {
        // Posted events are delivered first so the image shows pending layout and state changes.
        QCoreApplication::sendPostedEvents();
        // The size is scaled while the pixel ratio lets render draw in points: 500 by 494 at scale
        // 2 becomes 1000 by 988.
        QImage image(window()->size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        // Magenta makes any pixel the window did not paint stand out.
        image.fill(Qt::magenta);
        window()->render(&image);
        // Images are written to disk only when the variable is set and non-empty; the folder is
        // created as needed and each file is named signin-<name>.png.
        const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(QDir(folder).filePath(QStringLiteral("signin-%1.png").arg(name)));
        }
        return image;
    }
    // The colour at a point given in the window's points.
    static QColor at(const QImage &image, double x, double y) {
        // Points are turned into pixels by multiplying by the ratio and truncating, so (80, 426)
        // at 2x reads pixel (160, 852).
        return image.pixelColor(int(x * image.devicePixelRatio()), int(y * image.devicePixelRatio()));
    }
    void goToRegistration() {
        // After the selection changes, the controller is told directly, so the window shows
        // registration before the test types anything.
        c().modeControl->setSelectedSegment(1);
        controller->modeChanged();
    }

    // Holds System until SetUp records the real value.
    platform::AppearanceMode previous = platform::AppearanceMode::System;
};

// Compares only the red, green and blue channels, each within the tolerance; alpha is ignored.
bool near(const QColor &color, int red, int green, int blue, int tolerance = 6) {
    return std::abs(color.red() - red) <= tolerance && std::abs(color.green() - green) <= tolerance &&
           std::abs(color.blue() - blue) <= tolerance;
}

TEST_F(SignInRender, PasswordLoginLightDarkAndSharp) {
    type(c().emailField, kEmail);
    type(c().passwordField, QStringLiteral("1234567"));
    controller->performPrimaryAction();
    QImage image = render(QStringLiteral("password-login"));
    // 494 is the password-login window height.
    ASSERT_EQ(image.size(), QSize(500, 494));
    EXPECT_TRUE(near(at(image, 250, 160), 255, 255, 255)) << at(image, 250, 160).name().toStdString(); // card
    // y = 146 + 280: the card starts about 146 points down (494 - 323.5 - 25 ≈ 146), and the
    // primary button sits 280 points into it.
    EXPECT_TRUE(near(at(image, 80, 146 + 280), 18, 181, 165))
        << at(image, 80, 426).name().toStdString(); // primary
    // (495, 20) is near the right edge, outside the card, where the backdrop shows; the tolerance
    // is widened to 12.
    EXPECT_TRUE(near(at(image, 495, 20), 229, 229, 236, 12))
        << at(image, 495, 20).name().toStdString(); // backdrop

    const QImage twice = render(QStringLiteral("password-login@2x"), 2);
    // The same point at 2x must show the same teal, so the scaled drawing stays in place.
    ASSERT_EQ(twice.size(), QSize(1000, 988));
    EXPECT_TRUE(near(at(twice, 80, 426), 18, 181, 165));

    // The same three points are checked again in dark appearance.
    LXCCSetAppearanceMode(platform::AppearanceMode::Dark);
    image = render(QStringLiteral("password-login-dark"));
    EXPECT_TRUE(near(at(image, 250, 160), 35, 36, 40)) << at(image, 250, 160).name().toStdString();
    EXPECT_TRUE(near(at(image, 80, 426), 48, 190, 172)) << at(image, 80, 426).name().toStdString();
    EXPECT_TRUE(near(at(image, 495, 20), 21, 22, 25, 8)) << at(image, 495, 20).name().toStdString();
}

TEST_F(SignInRender, RegistrationSteps) {
    goToRegistration();
    type(c().emailField, QStringLiteral("new@example.com"));
    type(c().passwordField, QStringLiteral("Abcdefgh"));
    type(c().confirmPasswordField, QStringLiteral("Abcdefgh"));
    // Being edited: the accent border and its halo.
    c().emailField->setLxmaEditing(true);
    const QImage details = render(QStringLiteral("registration-details"));
    // x = 40 + 29 + 100 and y = 146 + 106 fall on the field's border; the tolerance of 30 allows
    // for antialiasing.
    EXPECT_TRUE(near(at(details, 40 + 29 + 100, 146 + 106), 18, 181, 165, 30)); // the border
    c().emailField->setLxmaEditing(false);
    controller->performPrimaryAction();
    settle();
    scheduler.advance(13);
    type(c().codeField, QStringLiteral("2468"));
    QImage image = render(QStringLiteral("registration-code"));
    // 651 is the registration-code window height.
    ASSERT_EQ(image.size(), QSize(500, 651));
    LXCCSetAppearanceMode(platform::AppearanceMode::Dark);
    controller->togglePasswordVisibility();
    render(QStringLiteral("registration-code-dark"));
}

TEST_F(SignInRender, RecoverySteps) {
    type(c().emailField, kEmail);
    controller->forgotPassword();
    render(QStringLiteral("recovery-start"));
    controller->performPrimaryAction();
    settle();
    QImage image = render(QStringLiteral("recovery-waiting"));
    // 484 is the recovery-waiting window height.
    ASSERT_EQ(image.size(), QSize(500, 484));
    // The waiting step's button is shown disabled: its teal at 45 % over the white card.
    const QColor primary = at(image, 60, 146 + 175);
    // 45 % of a red of 18 over white gives about 18·0.45 + 255·0.55 ≈ 148, while a fully opaque
    // fill would stay near 18.
    EXPECT_GT(primary.red(), 100) << primary.name().toStdString();
    LXCCSetAppearanceMode(platform::AppearanceMode::Dark);
    render(QStringLiteral("recovery-waiting-dark"));
    // Switches back to light so the later renders in this test start in light.
    LXCCSetAppearanceMode(platform::AppearanceMode::Light);
    controller->useRecoveryEmail();
    settle();
    render(QStringLiteral("recovery-email-code"));
    // The next request to the recovery status path gets device_approved, so after the scheduler
    // and settle the window is in the approved step before the new password is typed.
    service.replyOnceTo(QStringLiteral("auth/recovery/status"),
                        fakes::respond(200, R"({"status":"device_approved"})"));
    scheduler.advance(3);
    settle();
    type(c().passwordField, QStringLiteral("new password"));
    render(QStringLiteral("recovery-approved"));
    LXCCSetAppearanceMode(platform::AppearanceMode::Dark);
    render(QStringLiteral("recovery-approved-dark"));
}

// The e-mail placeholder shows what an address looks like: it reads like any text on the
// field's fill, light and dark.
TEST_F(SignInRender, TheEmailPlaceholderKeepsItsContrast) {
    QLineEdit *email = c().emailField;
    ASSERT_TRUE(email->text().isEmpty());
    // The field is drawn without focus.
    email->clearFocus();
    // The field in window points; the text band starts 4 points in, is 12 high around the centre
    // line and half as wide as the field, and the fill is sampled 6 points inside the right edge.
    const QRectF field(email->mapTo(window(), QPointF(0, 0)), email->size());
    const QRectF text(field.left() + 4, field.center().y() - 6, field.width() / 2, 12);
    const QPointF fill(field.right() - 6, field.center().y());
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        LXCCSetAppearanceMode(dark ? platform::AppearanceMode::Dark : platform::AppearanceMode::Light);
        const QImage image =
            render(dark ? QStringLiteral("email-placeholder-dark") : QStringLiteral("email-placeholder"), 2);
        EXPECT_GE(kittest::inkContrast(image, text, fill), 4.5);
    }
}

TEST_F(SignInRender, CodeLogin) {
    // Renders the code-login state so it can be looked at; nothing is asserted.
    controller->showCodeLogin();
    type(c().emailField, kEmail);
    render(QStringLiteral("code-login"));
}

} // namespace
