/*
 * Derives each view's frame from a baseline recorded when the view is first seen, so a layout pass
 * gives the same result however many passes came before it. captureBaseline walks the tree of
 * plain containers and scroll documents, storing each view's frame and its parent's size in
 * baselines_, keyed by address and erased when the view is destroyed. layoutDescendants walks the
 * same tree, setting every child's frame through LXCCAdaptiveFrame and sizing scroll documents to
 * their viewport, then lets a few object names replace the generic result. The free functions hold
 * the pure geometry of those rules.
 */
#include "controlcenter/layout/LXCCAdaptiveLayout.h"

#include "controlcenter/overview/LXCCOverviewHeroViews.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCRoundedView.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace {

// Object names that applyIdentifierRules switches on, or that its rules look up beneath the named
// view; a widget matches only when its object name equals one of these exactly.
const QString kOverviewDocument = QStringLiteral("overview-document");
const QString kHero = QStringLiteral("overview-hero");
const QString kHeroBackground = QStringLiteral("overview-hero-background");
const QString kHeroWave = QStringLiteral("overview-hero-wave");
const QString kMetricBand = QStringLiteral("overview-hero-metrics");
const QString kMetricColumn = QStringLiteral("overview-hero-metric-column");
const QString kMetricValue = QStringLiteral("overview-hero-metric-value");
const QString kMetricTitle = QStringLiteral("overview-hero-metric-title");
const QString kContentRow = QStringLiteral("overview-content-row");
const QString kRhythmCard = QStringLiteral("overview-rhythm-card");
const QString kHighlightsCard = QStringLiteral("overview-highlights-card");
const QString kHighlightBar = QStringLiteral("overview-highlight-bar");
const QString kHighlightText = QStringLiteral("overview-highlight-text");
const QString kHighlightSeparator = QStringLiteral("overview-highlight-separator");
const QString kPresetGrid = QStringLiteral("polish-style-preset-grid");
const QString kCustomGrid = QStringLiteral("polish-style-custom-grid");

QRectF frameOf(const QWidget *view) {
    return QRectF(view->geometry());
}

// The style grids and the history detail's follow-up controls keep the height they were built
// with; their owners place them vertically.
bool holdsVerticalBaseline(const QWidget *view) {
    const QString name = view->objectName();
    return name == kPresetGrid || name == kCustomGrid ||
           name.startsWith(QLatin1String("history-processing-followup-"));
}

// Only a QScrollArea counts; any other scroll area kind gives null, so neither capture nor layout
// descends into it.
QWidget *scrollDocument(QWidget *view) {
    auto *scrollArea = qobject_cast<QScrollArea *>(view);
    return scrollArea ? scrollArea->widget() : nullptr;
}

} // namespace

// Each axis is judged from the baseline frame and parent alone, its rules tried in order and the
// first match winning. For example, in a parent built 756 wide, a view at x 500 that is 200 wide
// has left 500, right 56 and ratio 0.26: not wide and not centred, so it falls in the half-width
// band. When the parent grows to 956 (dx 200), it widens to 300 and, because its centre lies right
// of 378, moves to x 600.
QRectF LXCCAdaptiveFrame(const QRectF &baseline, const QSizeF &baselineParentSize, const QSizeF &parentSize,
                         bool holdsVerticalBaseline) {
    const double bx = baseline.x(), by = baseline.y(), bw = baseline.width(), bh = baseline.height();
    const double pw = baselineParentSize.width(), ph = baselineParentSize.height();
    if (pw <= 0 || ph <= 0)
        return baseline;
    const double dx = parentSize.width() - pw;
    const double dy = parentSize.height() - ph;
    double x = bx, y = by, w = bw, h = bh;

    // A change of a hundredth of a point or less counts as none and leaves that axis at its
    // baseline.
    if (std::abs(dx) > 0.01) {
        const double left = bx;
        const double right = pw - (bx + bw);
        const double ratio = bw / pw;
        const bool centred = std::abs(left - right) <= 2;
        // Stretching applies to a view that is nearly full width, has both margins of 40 or less,
        // or is more than half wide and starts in the left half. For example, x 30 with width 696
        // in a 756 parent has margins of 30 and grows by the whole dx.
        if (ratio >= 0.94 || (left <= 40 && right <= 40) || (ratio >= 0.56 && left < pw / 2)) {
            w = std::max(1.0, bw + dx);
        } else if (centred) {
            x = std::floor(bx + dx / 2);
        } else if (ratio >= 0.25 && ratio <= 0.55) {
            w = std::max(1.0, bw + dx / 2);
            if (bx + bw / 2 > pw / 2)
                x = std::floor(bx + dx / 2);
        } else if (right <= 45 || left >= 0.72 * pw) {
            x = std::floor(bx + dx);
        }
    }

    if (std::abs(dy) > 0.01 && !holdsVerticalBaseline) {
        const double gapBelow = ph - (by + bh);
        const double heightRatio = bh / ph;
        // Vertical growth applies to a view at least 74% of the height, a tall view starting near
        // the top with 58 or less below it, or one over 48% of the height with 120 or less below.
        // For example, y 80 and height 500 in a 614 parent grows by the whole dy. Otherwise, a bar
        // at most 60 high in the lower half with 58 or less below moves down by dy.
        if (heightRatio >= 0.74 || (by <= 100 && gapBelow <= 58 && bh > 100) ||
            (bh > 0.48 * ph && gapBelow <= 120))
            h = std::max(1.0, bh + dy);
        else if (gapBelow <= 58 && by > ph / 2 && bh <= 60)
            y = std::floor(by + dy);
    }
    return QRectF(x, y, w, h);
}

// With three rows in a 300-high card the built height is 210, so the share is 30: rows stand at
// 67, 146 and 225, the gap below each 38-point row is 41, and separators go at 46.5, 125.5 and
// 204.5. At 210 high the share is 0 and the 11-point gap is too small for separators; a shorter
// card also gives share 0 and keeps the built positions.
LXCCOverviewHighlightPlacement LXCCOverviewHighlightPlacementIn(int count, double height) {
    // As built: the first row 52 from the top, a pitch of 49, 11 below the last row's bar.
    constexpr double firstTop = 52, pitch = 49, rowHeight = 38, builtBottom = 11;
    // Closer than this, rows read as one list and a hairline between them would crowd them.
    constexpr double separatedGap = 24;
    LXCCOverviewHighlightPlacement placement;
    // This return also guards the division by count below; the resulting empty placement hides
    // every separator.
    if (count <= 0)
        return placement;
    // Half a share above the first row and below the last, a whole one between two rows.
    const double builtHeight = firstTop + pitch * count + builtBottom;
    const double share = std::max(0.0, height - builtHeight) / count;
    for (int i = 0; i < count; ++i)
        placement.rowTops << firstTop + share / 2 + (pitch + share) * i;
    const double gap = pitch + share - rowHeight;
    if (gap >= separatedGap) {
        for (const double top : placement.rowTops)
            placement.separatorTops << top - gap / 2;
    }
    return placement;
}

// An index of 0 or less is the first column, and 2 or more the last. For width 700 the column is
// 233, so the frames start at 0, 233 and 467, and the middle one is 234 wide.
QRectF LXCCOverviewMetricColumnFrame(int index, double width, double height) {
    const double column = std::floor(std::max(0.0, width) / 3);
    if (index <= 0)
        return QRectF(0, 0, column, height);
    if (index == 1)
        return QRectF(column, 0, std::max(0.0, width - 2 * column), height);
    return QRectF(std::max(0.0, width - column), 0, column, height);
}

double LXCCOverviewMetricLabelWidth(const QLabel *label) {
    if (!label)
        return 0;
    // Measures the label's current text as one line of its font.
    const double measured = QFontMetricsF(label->font()).horizontalAdvance(label->text());
    return std::ceil(std::max(1.0, measured + 4));
}

void LXCCLayoutOverviewMetricColumn(QWidget *column) {
    auto *value = qobject_cast<QLabel *>(LXCCSubviewWithIdentifier(column, kMetricValue));
    auto *title = qobject_cast<QLabel *>(LXCCSubviewWithIdentifier(column, kMetricTitle));
    if (!value || !title)
        return;
    const double columnWidth = column->width();
    // A pair that fills the column keeps 12 points clear on each side. For example, a 233 column
    // gives 209: a 180-wide value and a 40-wide title (230 with the gap) do not fit, so the value
    // narrows to 159 and the pair starts at x 12. The title is never narrowed.
    const double available = std::max(1.0, columnWidth - 24);
    const double titleWidth = LXCCOverviewMetricLabelWidth(title);
    double valueWidth = LXCCOverviewMetricLabelWidth(value);
    double total = valueWidth + 10 + titleWidth;
    if (total > available) {
        valueWidth = std::max(1.0, available - 10 - titleWidth);
        total = valueWidth + 10 + titleWidth;
    }
    const double x0 = std::floor((columnWidth - total) / 2);
    // Both labels end at y 25.5. The value is right-aligned, so a narrowed value still sits
    // against the gap before the title.
    LXCCSetFrame(value, QRectF(x0, 7.5, valueWidth, 18));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LXCCSetFrame(title, QRectF(x0 + valueWidth + 10, 9.5, titleWidth, 16));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// For width 724 the usable width is 700, giving column widths 233, 233 and 234 at x 0, 245 and
// 490, so the last column ends exactly at the grid's width. Index 4 in the custom grid is row 1,
// column 1: (245, 144, 233, 132).
QRectF LXCCPolishStyleGridCellFrame(int index, double width, double height, bool customGrid) {
    const double usable = std::max(0.0, width - 24);
    const double c1 = std::floor(usable / 3);
    const double c2 = std::floor(2 * usable / 3);
    const double widths[3] = {c1, c2 - c1, usable - c2};
    const double xs[3] = {0, c1 + 12, c2 + 24};
    const int column = index % 3;
    const int row = index / 3;
    if (customGrid)
        return QRectF(xs[column], row * 144, widths[column], 132);
    return QRectF(xs[column], 0, widths[column], height);
}

QWidget *LXCCSubviewWithIdentifier(QWidget *view, const QString &identifier) {
    if (!view || identifier.isEmpty())
        return nullptr;
    if (view->objectName() == identifier)
        return view;
    for (QObject *child : view->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Child top-level windows are skipped, along with everything under them.
        if (!widget || widget->isWindow())
            continue;
        if (QWidget *found = LXCCSubviewWithIdentifier(widget, identifier))
            return found;
    }
    return nullptr;
}

bool LXCCIsAdaptiveContainer(const QWidget *view) {
    const QMetaObject *meta = view->metaObject();
    return meta == &LXCCFlippedView::staticMetaObject || meta == &LXCCRoundedView::staticMetaObject;
}

LXCCAdaptiveLayout::LXCCAdaptiveLayout(QObject *parent) : QObject(parent) {}

// Connecting only for a new entry keeps one destroyed handler per view, however often
// refreshBaseline replaces the entry.
void LXCCAdaptiveLayout::store(QWidget *view, const Baseline &baseline) {
    const bool known = baselines_.count(view) > 0;
    baselines_[view] = baseline;
    // A later view may be built at the same address; it must not inherit this baseline.
    if (!known)
        connect(view, &QObject::destroyed, this, [this](QObject *gone) { baselines_.erase(gone); });
}

void LXCCAdaptiveLayout::captureBaseline(QWidget *view, bool recursively) {
    if (!view)
        return;
    // A view keeps the frame it first had; unlike refreshBaseline, a later capture leaves an
    // existing baseline alone.
    if (!hasBaseline(view)) {
        const QWidget *parent = view->parentWidget();
        // A parentless view records a zero parent size, which makes LXCCAdaptiveFrame hand its
        // baseline back unchanged.
        store(view, {frameOf(view), parent ? QSizeF(parent->size()) : QSizeF(0, 0)});
    }
    if (!recursively)
        return;
    // The descent mirrors layoutDescendants, so every view that pass will place has a baseline
    // before its first resize.
    if (LXCCIsAdaptiveContainer(view)) {
        for (QObject *child : view->children())
            if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
                captureBaseline(widget, true);
    } else if (QWidget *document = scrollDocument(view)) {
        captureBaseline(document, true);
    }
}

void LXCCAdaptiveLayout::refreshBaseline(QWidget *view) {
    if (!view)
        return;
    const QWidget *parent = view->parentWidget();
    store(view, {frameOf(view), parent ? QSizeF(parent->size()) : QSizeF(0, 0)});
}

bool LXCCAdaptiveLayout::hasBaseline(const QWidget *view) const {
    return view && baselines_.count(view) > 0;
}

QRectF LXCCAdaptiveLayout::baselineFrame(const QWidget *view) const {
    const auto found = baselines_.find(view);
    return found == baselines_.end() ? QRectF() : found->second.frame;
}

// For a right-margin view only the width and left edge are replaced: when the parent goes from 756
// to 956, a view at x 600 moves to 800 at its built width. Its y and height still follow the
// generic rules.
QRectF LXCCAdaptiveLayout::adaptiveFrame(const QWidget *view, const QSizeF &parentSize) const {
    const auto found = baselines_.find(view);
    if (found == baselines_.end())
        return frameOf(view);
    const Baseline &baseline = found->second;
    QRectF frame =
        LXCCAdaptiveFrame(baseline.frame, baseline.parentSize, parentSize, holdsVerticalBaseline(view));
    if (LXCCKeepsRightMargin(view) && baseline.parentSize.width() > 0) {
        frame.setWidth(baseline.frame.width());
        frame.moveLeft(baseline.frame.x() + parentSize.width() - baseline.parentSize.width());
    }
    return frame;
}

void LXCCAdaptiveLayout::layoutDescendants(QWidget *view) {
    if (!view)
        return;
    const QSizeF size = view->size();
    // Children are gathered as QPointers before any of them is laid out, and a child destroyed in
    // the meantime is skipped.
    QList<QPointer<QWidget>> children;
    for (QObject *child : view->children())
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
            children.append(widget);
    for (const QPointer<QWidget> &child : children) {
        if (!child)
            continue;
        // A child added after the last capture gets its baseline now, at the frame it was created
        // with, before any resize.
        if (!hasBaseline(child))
            captureBaseline(child, true);
        LXCCSetFrame(child, adaptiveFrame(child, size));
        if (LXCCIsAdaptiveContainer(child)) {
            layoutDescendants(child);
        } else if (auto *scrollArea = qobject_cast<QScrollArea *>(child.data());
                   scrollArea && scrollArea->widget()) {
            QWidget *document = scrollArea->widget();
            if (!hasBaseline(document))
                captureBaseline(document, true);
            // The document always matches the viewport's width and is at least as tall. The
            // overview document keeps its baseline height; any other keeps its current height.
            const QSizeF clip = scrollArea->maximumViewportSize();
            const double kept = document->objectName() == kOverviewDocument ? baselineFrame(document).height()
                                                                            : document->height();
            LXCCSetFrame(document,
                         QRectF(document->pos(), QSizeF(clip.width(), std::max(clip.height(), kept))));
            layoutDescendants(document);
        }
    }
    // The named rules run after the generic pass, so for those views they replace the frames just
    // given to the views below them.
    applyIdentifierRules(view);
}

void LXCCAdaptiveLayout::applyIdentifierRules(QWidget *view) {
    const QString name = view->objectName();
    if (name == kMetricColumn)
        LXCCLayoutOverviewMetricColumn(view);
    else if (name == kMetricBand)
        layoutMetricBand(view);
    else if (name == kHero)
        layoutHero(view);
    else if (name == kContentRow)
        layoutContentRow(view);
    else if (name == kPresetGrid || name == kCustomGrid)
        layoutGrid(view, name == kCustomGrid);
}

// Columns take indices in child order, skipping children with other names. layoutDescendants on a
// column ends with the column's own identifier rule, which places its value and title labels.
void LXCCAdaptiveLayout::layoutMetricBand(QWidget *band) {
    int index = 0;
    for (QObject *child : band->children()) {
        auto *column = qobject_cast<QWidget *>(child);
        if (!column || column->objectName() != kMetricColumn)
            continue;
        LXCCSetFrame(column, LXCCOverviewMetricColumnFrame(index++, band->width(), band->height()));
        layoutDescendants(column);
    }
}

void LXCCAdaptiveLayout::layoutHero(QWidget *hero) {
    const QRectF bounds(QPointF(0, 0), QSizeF(hero->size()));
    if (QWidget *background = LXCCSubviewWithIdentifier(hero, kHeroBackground))
        LXCCSetFrame(background, bounds);
    if (QWidget *wave = LXCCSubviewWithIdentifier(hero, kHeroWave); wave)
        LXCCSetFrame(wave, LXCCOverviewHeroHaloRect(bounds, 2));
}

// At width 796 (extra 100) the highlights card is 284 and the rhythm card 496, with the highlights
// starting at 512. At 696 or less the highlights card is 250 and the rhythm card takes the rest.
// The highlights card stops at 330, and the rhythm card is never narrower than 300.
void LXCCAdaptiveLayout::layoutContentRow(QWidget *row) {
    const double width = row->width();
    const double height = row->height();
    const double extra = std::max(0.0, width - 696);
    const double highlightsWidth = std::min(330.0, 250 + 0.34 * extra);
    const double rhythmWidth = std::max(300.0, width - 16 - highlightsWidth);
    if (QWidget *rhythm = LXCCSubviewWithIdentifier(row, kRhythmCard)) {
        LXCCSetFrame(rhythm, QRectF(0, 0, rhythmWidth, height));
        layoutDescendants(rhythm);
    }
    if (QWidget *highlights = LXCCSubviewWithIdentifier(row, kHighlightsCard)) {
        LXCCSetFrame(highlights, QRectF(rhythmWidth + 16, 0, highlightsWidth, height));
        layoutDescendants(highlights);
        // Runs after layoutDescendants so that the row tops replace the generic vertical frames of
        // the bars, texts and separators.
        layoutHighlightRows(highlights);
    }
}

// Bars, texts and separators pair up by their order among the card's children. Only their tops
// move; x and size stay. A bar beyond the text count is left alone.
void LXCCAdaptiveLayout::layoutHighlightRows(QWidget *card) {
    QList<QWidget *> bars, texts, separators;
    for (QObject *child : card->children()) {
        if (auto *view = qobject_cast<QWidget *>(child)) {
            if (view->objectName() == kHighlightBar)
                bars << view;
            else if (view->objectName() == kHighlightText)
                texts << view;
            else if (view->objectName() == kHighlightSeparator)
                separators << view;
        }
    }
    const LXCCOverviewHighlightPlacement placement =
        LXCCOverviewHighlightPlacementIn(int(texts.size()), card->height());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QRectF frame = frameOf(texts[i]);
        frame.moveTop(placement.rowTops[i]);
        LXCCSetFrame(texts[i], frame);
        if (i < bars.size()) {
            QRectF bar = frameOf(bars[i]);
            bar.moveTop(placement.rowTops[i] + 2);
            LXCCSetFrame(bars[i], bar);
        }
    }
    // Separators past the placement's list are hidden rather than moved, and so are all of them
    // when the rows sit too close.
    for (qsizetype i = 0; i < separators.size(); ++i) {
        const bool shown = i < placement.separatorTops.size();
        if (shown) {
            QRectF frame = frameOf(separators[i]);
            frame.moveTop(placement.separatorTops[i]);
            LXCCSetFrame(separators[i], frame);
        }
        separators[i]->setVisible(shown);
    }
}

// Cells are recognised by class name, and only they advance the index; other children keep their
// frames.
void LXCCAdaptiveLayout::layoutGrid(QWidget *grid, bool customGrid) {
    int index = 0;
    for (QObject *child : grid->children()) {
        auto *cell = qobject_cast<QWidget *>(child);
        if (!cell)
            continue;
        const bool isCell = customGrid ? (cell->inherits("LXCCPolishStyleCustomRow") ||
                                          cell->inherits("LXCCPolishStyleAddActionView"))
                                       : cell->inherits("LXCCPolishStylePresetCard");
        if (isCell)
            LXCCSetFrame(cell,
                         LXCCPolishStyleGridCellFrame(index++, grid->width(), grid->height(), customGrid));
    }
}
