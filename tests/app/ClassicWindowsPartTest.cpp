/*
 * Tests that the classic windows part creates its windows only when asked. The personal dictionary
 * window is reused and reloads the stored text each time it is shown, and a stored metrics record
 * reaches the speed record window only once that window is open.
 */
#include "app/LXClassicWindowsPart.h"
#include "classic/LXClassicFormWidgets.h"
#include "classic/LXMetricsWindowController.h"
#include "classic/LXPersonalDictionaryWindowController.h"
#include "pipeline/LXMetricsFile.h"
#include "platform/Defaults.h"
#include "settings/LXSettingsKeys.h"

#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

TEST(ClassicWindowsPart, TheDictionaryWindowShowsTheStoredTextEachTime) {
    platform::Defaults::standard().set(LXPersonalDictionaryKey, QStringLiteral("Qwen"));
    LXClassicWindowsPart part;
    EXPECT_EQ(part.personalDictionaryWindow(), nullptr);
    part.showPersonalDictionary();
    LXPersonalDictionaryWindowController *window = part.personalDictionaryWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->window()->isVisible());
    // This edit is never saved, so showing the window again must replace it with the stored value.
    window->textView()->setPlainText(QStringLiteral("unsaved"));
    window->closeWindow();
    platform::Defaults::standard().set(LXPersonalDictionaryKey, QStringLiteral("Qwen\nDeepSeek"));
    part.showPersonalDictionary();
    // The same controller comes back instead of a new one.
    EXPECT_EQ(part.personalDictionaryWindow(), window);
    EXPECT_EQ(window->textView()->toPlainText(), QStringLiteral("Qwen\nDeepSeek"));
    window->closeWindow();
}

TEST(ClassicWindowsPart, AStoredMetricsRowReachesAnOpenSpeedRecordWindow) {
    LXClassicWindowsPart part;
    part.metricsRecordStored(); // no window yet: nothing is made
    EXPECT_EQ(part.metricsWindow(), nullptr);
    part.showMetrics();
    ASSERT_NE(part.metricsWindow(), nullptr);
    EXPECT_EQ(part.metricsWindow()->tableView()->rowCount(), 0);
    // A record is saved first; the open window's table picks it up only when metricsRecordStored
    // is called.
    ASSERT_TRUE(
        LXSaveMetricsRecords({QVariantMap{{QStringLiteral("time"), QStringLiteral("01-01 10:00:00")}}}));
    part.metricsRecordStored();
    EXPECT_EQ(part.metricsWindow()->tableView()->rowCount(), 1);
    part.metricsWindow()->closeWindow();
}

} // namespace
