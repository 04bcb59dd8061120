#include "FeaturesTestSupport.h"

#include "kit/KitTestSupport.h"
#include "kit/LXCCWindow.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Defaults.h"
#include "settings/LXRecordingShortcuts.h"
#include "settings/LXSettingsKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>

namespace {

using namespace featurestest;

// The page at its top, at its sound cards, in the middle, at its permissions and at its bottom with a
// recorded shortcut and history on, light and dark; written to $BRINDLECOVE_RENDER_DIR when it is set, to be
// looked at.
TEST_F(FeaturesFixture, RendersTopMiddleAndBottomLightAndDark) {
    useRecordedShortcut();
    LXHistoryStore::sharedStore().setHistoryEnabled(true);
    LXHistoryStore::sharedStore().setRetentionDays(7);
    LXHistoryStore::sharedStore().setMaxEntries(200);
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    for (const bool dark : {false, true}) {
        kittest::AppearanceScope appearance(dark ? platform::AppearanceMode::Dark
                                                 : platform::AppearanceMode::Light);
        make();
        // Off, as on a desktop that has not turned it on: the switch that takes a click.
        page().environment().accessibilityBusEnabled = [] { return false; };
        rebuild();
        QScrollBar *bar = page().scrollView()->verticalScrollBar();
        const int permissions = int(LXCCFeaturesAccessibilityButtonFrame().top()) - 260;
        for (const auto &[name, offset] : {std::pair{"top", 0},
                                           {"sounds", 480},
                                           {"middle", 1000},
                                           {"permissions", permissions},
                                           {"bottom", bar->maximum()}}) {
            bar->setValue(offset);
            QCoreApplication::processEvents();
            const QSize size = harness->controller->window()->size();
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            harness->controller->window()->render(&image);
            EXPECT_EQ(qAlpha(image.pixel(size.width() - 1, size.height() - 1)), 255);
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                image.save(
                    QDir(folder).filePath(QStringLiteral("features-%1-%2.png")
                                              .arg(QString::fromLatin1(name), dark ? "dark" : "light")));
            }
        }
        EXPECT_GT(bar->maximum(), 1000);
    }
}

} // namespace
