#include "ControlCenterTestSupport.h"

#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCWindow.h"
#include "platform/Appearance.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Every page at the smallest and a large window, light and dark; written to
// $BRINDLECOVE_RENDER_DIR when it is set, so they can be looked at.
TEST(ControlCenterRender, EveryPageAtTheSmallestAndALargeWindowInBothAppearances) {
    const platform::AppearanceMode previous = platform::applicationAppearance();
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    for (const bool dark : {false, true}) {
        LXCCSetAppearanceMode(dark ? platform::AppearanceMode::Dark : platform::AppearanceMode::Light);
        cctest::Harness h;
        for (const QSize size : {QSize(980, 620), QSize(1680, 1050)}) {
            h.controller->window()->resize(size);
            for (const QString &page : LXCCPageIdentifiers()) {
                SCOPED_TRACE(page.toStdString());
                h.controller->showPage(page);
                QImage image(size, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                h.controller->window()->render(&image);
                // The opaque base shows everywhere: nothing of the window is left unpainted.
                EXPECT_EQ(qAlpha(image.pixel(size.width() - 1, size.height() - 1)), 255);
                EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
                if (!folder.isEmpty())
                    image.save(QDir(folder).filePath(
                        QStringLiteral("control-center-%1-%2x%3-%4.png")
                            .arg(page)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
        }
    }
    LXCCSetAppearanceMode(previous);
}

} // namespace
