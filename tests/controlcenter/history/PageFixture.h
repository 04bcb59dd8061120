#pragma once

#include "HistoryStoreScope.h"

#include "controlcenter/history/LXCCHistoryListModel.h"
#include "controlcenter/history/LXCCHistoryListView.h"
#include "controlcenter/history/LXCCHistoryPage.h"
#include "controlcenter/layout/LXCCAdaptiveLayout.h"
#include "controlcenter/layout/LXCCLayoutMetrics.h"
#include "controlcenter/layout/LXCCPageLayouts.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCWindow.h"
#include "pipeline/LXRecoveryTaskStore.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace historytest {

// The history page on the real stores, in a window of its own the size of the page, built
// after the test's home was made fresh, and laid out as the Control Center window lays it out.
class PageFixture : public testing::Test {
protected:
    void SetUp() override {
        scope = std::make_unique<StoreScope>();
        recovery =
            std::make_unique<LXRecoveryTaskStore>(testsupport::homeDirectory() + QStringLiteral("/Recovery"));
    }

    void TearDown() override {
        page.reset();
        window.reset();
        LXCCSetAppearanceMode(platform::AppearanceMode::Light);
    }

    // Builds the page for a Control Center window of this size; records added before appear
    // at once.
    void build(double windowWidth = LXCCMinimumWindowWidth, double windowHeight = LXCCMinimumWindowHeight) {
        metrics = LXCCLayoutMetricsForBounds(QRectF(0, 0, windowWidth, windowHeight));
        window = std::make_unique<LXCCWindow>();
        window->resize(int(metrics.pageWidth), int(metrics.contentHeight));
        pageView = new LXCCFlippedView(window.get());
        LXCCSetFrame(pageView, QRectF(0, 0, 756, 614));
        LXCCLabel(QStringLiteral("历史记录"), QRectF(30, 30, 560, 29), 24, QFont::DemiBold, LXCCPrimaryText())
            ->setParent(pageView);
        LXCCHistoryPage::Environment environment;
        environment.store = scope->store.get();
        environment.recovery = recovery.get();
        environment.defaults = &platform::Defaults::standard();
        environment.now = [] { return now(); };
        environment.window = [this] { return window.get(); };
        environment.layoutViews = &views;
        environment.layoutWindow = [this](QWidget *view) {
            adaptive.captureBaseline(view, true);
            layoutPage();
        };
        page = std::make_unique<LXCCHistoryPage>(environment);
        page->buildInto(pageView);
        adaptive.captureBaseline(pageView, true);
        layoutPage();
        window->show();
    }

    // The Control Center window resized: the page takes its content pane again.
    void resizeWindow(double windowWidth, double windowHeight = LXCCMinimumWindowHeight) {
        metrics = LXCCLayoutMetricsForBounds(QRectF(0, 0, windowWidth, windowHeight));
        window->resize(int(metrics.pageWidth), int(metrics.contentHeight));
        layoutPage();
    }

    // The window's layout pass over the page: the adaptive rules, then the history's own.
    void layoutPage() {
        const LXCCHistoryListOffsetKeeper keepListOffset(views);
        LXCCSetFrame(pageView, QRectF(0, 0, metrics.pageWidth, metrics.contentHeight));
        adaptive.layoutDescendants(pageView);
        LXCCLayoutHistoryPage(pageView, views, metrics, adaptive);
    }

    // The list as the page shows it.
    LXCCHistoryListView *list() const { return page->listView(); }
    LXCCHistoryListModel *model() const { return page->listView()->historyModel(); }
    QStringList rowIdentifiers() const { return model()->recordIdentifiers(); }
    int itemOf(const QString &identifier) const { return model()->itemOfRecord(identifier); }
    // The record's row and its heart in the list's viewport.
    QRect rowRect(const QString &identifier) const {
        return list()->visualRect(model()->index(itemOf(identifier)));
    }
    QPoint heartCentre(const QString &identifier) const {
        const QRect row = rowRect(identifier);
        return LXCCHistoryFavoriteRect(row.width()).translated(row.topLeft()).center().toPoint();
    }
    void clickRow(const QString &identifier) {
        kittest::click(list()->viewport(), rowRect(identifier).center());
    }

    // The page drawn as a person would see it; written to BRINDLECOVE_RENDER_DIR when set.
    QImage render(const QString &name, bool dark = false) {
        return kittest::renderWindow(window.get(), QStringLiteral("history"), name, dark, 1);
    }

    std::unique_ptr<StoreScope> scope;
    std::unique_ptr<LXRecoveryTaskStore> recovery;
    std::unique_ptr<LXCCWindow> window;
    LXCCFlippedView *pageView = nullptr;
    LXCCAdaptiveLayout adaptive;
    LXCCHistoryLayoutViews views;
    LXCCLayoutMetrics metrics;
    std::unique_ptr<LXCCHistoryPage> page;
};

} // namespace historytest
