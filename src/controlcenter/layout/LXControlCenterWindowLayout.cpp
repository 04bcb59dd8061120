/*
 * Lays out the whole control center window for its current size in one pass. It places the root,
 * the two material panes, the sidebar with its account button, mode control and separator, and the
 * content view. Every page then gets the same page frame and the adaptive rules. After that the
 * history, models and speed-test layouts, and finally each page object, refine their own pages.
 * The history list's scroll offset is saved before the page frames change and is put back when the
 * pass returns.
 */
#include "controlcenter/LXControlCenterWindowController.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCSidebarModeSegmentedControl.h"
#include "kit/LXCCWindow.h"

#include <QAbstractButton>

namespace {

// The backdrops' own fills follow their pane.
void fillParent(QWidget *parent) {
    // Only direct children are looked at, and only those with the two backdrop names are
    // stretched. A child that is not a widget gets an empty name and is skipped. The parent's
    // frame must already be set, since its size is read here.
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        const QString name = widget ? widget->objectName() : QString();
        if (name == QLatin1String("html-window-backdrop") || name == QLatin1String("html-sidebar-backdrop"))
            LXCCSetFrame(widget, QRectF(QPointF(0, 0), QSizeF(parent->size())));
    }
}

} // namespace

void LXControlCenterWindowController::layoutControlCenterForCurrentSize() {
    // Without a root view or a window there is nothing to place, so the pass ends here.
    if (!rootView_ || !window_)
        return;
    const QRectF bounds(QPointF(0, 0), QSizeF(window_->size()));
    // Nothing is laid out below the minimum size, which the window refuses anyway.
    if (bounds.width() < LXCCMinimumWindowWidth || bounds.height() < LXCCMinimumWindowHeight)
        return;
    const LXCCLayoutMetrics m = LXCCLayoutMetricsForBounds(bounds);
    LXCCSetFrame(rootView_, bounds);
    LXCCSetFrame(sidebarMaterialView_, QRectF(0, 0, LXCCSidebarWidth, m.contentHeight));
    LXCCSetFrame(contentMaterialView_, QRectF(LXCCSidebarWidth, 0, m.contentWidth, m.contentHeight));
    fillParent(contentMaterialView_);
    LXCCSetFrame(sidebarView_, QRectF(0, 0, LXCCSidebarWidth, m.contentHeight));
    fillParent(sidebarView_);
    LXCCSetFrame(sidebarNavigationView_, QRectF(0, 0, LXCCSidebarWidth, m.contentHeight));
    if (sidebarAccountButton_)
        LXCCSetFrame(sidebarAccountButton_, QRectF(14, m.contentHeight - 57, 32, 32));
    const QRectF modeFrame(54, m.contentHeight - 58, 156, 32);
    if (sidebarModeControl_)
        LXCCSetFrame(sidebarModeControl_, modeFrame);
    // The notice takes the mode control's frame, so the two occupy the same spot, and its label
    // fills the notice.
    if (sidebarModeNoticeView_) {
        LXCCSetFrame(sidebarModeNoticeView_, modeFrame);
        if (QWidget *label = sidebarModeNoticeLabel_)
            LXCCSetFrame(label, QRectF(QPointF(0, 0), modeFrame.size()));
    }
    // The 0.5-wide hairline lies inside the sidebar's right edge, not in the content pane.
    LXCCSetFrame(sidebarSeparator_, QRectF(LXCCSidebarWidth - 0.5, 0, 0.5, m.contentHeight));
    LXCCSetFrame(contentView_, QRectF(0, 0, m.contentWidth, m.contentHeight));

    // The keeper reads the list offset here and restores it in its destructor, after every layout
    // below has run.
    const LXCCHistoryListOffsetKeeper keepListOffset(historyLayoutViews_);
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        QWidget *view = it.value();
        if (!view)
            continue;
        // Hidden pages get the same frame too, so their sizes stay current for when they are
        // shown.
        LXCCSetFrame(view, QRectF(m.pageOriginX, 0, m.pageWidth, m.contentHeight));
        adaptiveLayout_.layoutDescendants(view);
    }
    // Runs after the generic adaptive pass so the history layout has the last word. A missing
    // "history" entry yields null, which the history layout treats as nothing to do.
    LXCCLayoutHistoryPage(pages_.value(QStringLiteral("history")), historyLayoutViews_, m, adaptiveLayout_);
    LXCCLayoutModelsDocument(modelsLayoutViews_, adaptiveLayout_);
    LXCCLayoutSpeedtestPage(pages_.value(QStringLiteral("speedtest")), m.pageWidth, adaptiveLayout_);
    // Page objects come last and see frames that the shared layouts have already set.
    for (auto &[identifier, object] : pageObjects_)
        object->layoutForMetrics(m);
}
