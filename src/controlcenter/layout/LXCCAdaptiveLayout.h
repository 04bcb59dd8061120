#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>

#include <unordered_map>

class QLabel;
class QWidget;

// The frame a view takes in a parent that now has `parentSize`, from its baseline (the frame
// it was built with and its parent's size then): wide views stretch, centred ones stay centred,
// half-width columns share the growth, views near the right edge move with it, tall ones grow
// down and small bars near the bottom follow it. `holdsVerticalBaseline` keeps y and height as
// built. A baseline parent without width or height gives the baseline back.
QRectF LXCCAdaptiveFrame(const QRectF &baseline, const QSizeF &baselineParentSize, const QSizeF &parentSize,
                         bool holdsVerticalBaseline);

// Frame of metric column `index` in a band of the given size: three columns, the middle one
// taking what the floor leaves.
QRectF LXCCOverviewMetricColumnFrame(int index, double width, double height);
// The width a one-line metric label needs: its text in its font plus 4, at least 1, rounded
// up; 0 without a label.
double LXCCOverviewMetricLabelWidth(const QLabel *label);
// Places the value and title labels ("overview-hero-metric-value", "-title") of one column,
// centred as a pair with a 10-point gap; the value is narrowed when the pair does not fit.
void LXCCLayoutOverviewMetricColumn(QWidget *column);

// Where the highlight rows of a highlights card `height` tall stand: the top of each row's
// text (its bar starts 2 points lower) and, once the rows stand apart, a hairline above each
// row. As built (210 high for three rows) the rows follow the title at a pitch of 49; a
// taller card shares its extra height out as bands of equal height below the title, each row
// in the middle of its band and a hairline at the top of each band, so the list fills the
// card evenly.
struct LXCCOverviewHighlightPlacement {
    QList<double> rowTops;
    QList<double> separatorTops;
};
LXCCOverviewHighlightPlacement LXCCOverviewHighlightPlacementIn(int count, double height);

// Frame of cell `index` of a polish style grid `width` wide: three columns sharing the width
// less two 12-point gaps; the preset grid is one row of `height`, the custom grid rows of 132
// at a pitch of 144.
QRectF LXCCPolishStyleGridCellFrame(int index, double width, double height, bool customGrid);

// The first view named `identifier` (object name) in a depth-first, pre-order walk of `view`
// and its descendants; null for a null view or an empty identifier.
QWidget *LXCCSubviewWithIdentifier(QWidget *view, const QString &identifier);

// The responsive layout of the Control Center's pages. It remembers each view's frame as first
// seen with its parent's size then, and derives every later frame from those baselines, so
// repeated resizes never accumulate and the base size gives the built frames back. Only plain
// containers (exactly LXCCFlippedView or LXCCRoundedView) are descended into; a scroll area is
// handled through its document. A few object names switch on the rules of the overview hero,
// its metric band and content row and the polish style grids; a view marked with
// LXCCKeepRightMargin keeps its distance from the right edge and its width. Main thread only.
class LXCCAdaptiveLayout : public QObject {
    Q_OBJECT
public:
    explicit LXCCAdaptiveLayout(QObject *parent = nullptr);

    // Records the baseline of the view when it has none (a null view is ignored), and with
    // `recursively` of everything below it that the layout descends into.
    void captureBaseline(QWidget *view, bool recursively);
    // Replaces the view's baseline with its frame now: for owners that resize a view
    // themselves (a text area dragged by its grip), so the next pass keeps the new frame.
    void refreshBaseline(QWidget *view);
    bool hasBaseline(const QWidget *view) const;
    QRectF baselineFrame(const QWidget *view) const;

    // The frame the view should have in a parent of `parentSize`; its current frame when it
    // has no baseline.
    QRectF adaptiveFrame(const QWidget *view, const QSizeF &parentSize) const;
    // Lays out everything below the view; the view's own frame is left alone.
    void layoutDescendants(QWidget *view);

private:
    struct Baseline {
        QRectF frame;
        QSizeF parentSize;
    };
    void store(QWidget *view, const Baseline &baseline);
    void applyIdentifierRules(QWidget *view);
    void layoutMetricBand(QWidget *band);
    void layoutHero(QWidget *hero);
    void layoutContentRow(QWidget *row);
    void layoutHighlightRows(QWidget *card);
    void layoutGrid(QWidget *grid, bool customGrid);

    std::unordered_map<const QObject *, Baseline> baselines_;
};

// Whether the layout descends into the view: exactly a plain flipped container or card.
bool LXCCIsAdaptiveContainer(const QWidget *view);
