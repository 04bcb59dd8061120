/*
 * Checks two snapshot helpers: a preview render with no output path ends with status 2, and the
 * page argument picks which control-center page a snapshot shows.
 */
#include "app/LXControlCenterSnapshotModes.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlCenterSnapshotModes, ARenderWithoutAPathEndsWithStatusTwo) {
    EXPECT_EQ(LXRenderControlCenterPreview(nullptr, {}), 2);
    // An empty path is refused like a null one, even when a page and both flags are given.
    EXPECT_EQ(LXRenderControlCenterPreview("", {QStringLiteral("history"), true, true}), 2);
}

// A null or empty argument means the overview, the style editor argument maps to its page, and
// other names pass through unchanged.
TEST(ControlCenterSnapshotModes, PageArgumentDefaultsToTheOverviewAndTheEditorToItsPage) {
    const struct {
        QString argument;
        QString page;
    } cases[] = {
        {QString(), QStringLiteral("overview")},
        {QStringLiteral(""), QStringLiteral("overview")},
        {QStringLiteral("polish-style-editor"), QStringLiteral("polish-styles")},
        {QStringLiteral("history"), QStringLiteral("history")},
        // Left to the window's navigation, which shows the overview for it.
        {QStringLiteral("overview-member"), QStringLiteral("overview-member")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXControlCenterSnapshotPage(c.argument), c.page) << c.argument.toStdString();
}

} // namespace
