#pragma once

#include "controlcenter/layout/LXCCLayoutMetrics.h"

#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <QVector>
#include <QWidget>

#include <functional>

class LXCCAdaptiveLayout;

// The pages whose layout the adaptive rules cannot express: the history page (a card split
// into a record list and a detail column), the personal dictionary (entries flowing in a grid
// of as many columns as fit), the models page and the speed-test page. Their builders hand the
// frame the views concerned; the window layout places them in every pass.

// What the scroll view shows of its document (empty for none); read from the view's own size,
// which a hidden page also has up to date (its viewport catches up only when shown). The
// history page builds its list and detail for these widths, so the layout and the builders
// agree on the 620-point threshold.
QSizeF LXCCScrollClipSize(const QScrollArea *scrollArea);

// History: where the columns go for a card `cardWidth` wide in a content pane `contentWidth`
// wide. The list takes 254 plus half of the card's growth, at most 460, at least 360 in a pane
// wider than 900; the detail takes the rest after a 1-point separator, at least 260.
struct LXCCHistoryColumns {
    double listWidth = 0;
    double detailWidth = 0;
};
LXCCHistoryColumns LXCCHistoryColumnsForCard(double cardWidth, double contentWidth);
// The detail shows its texts side by side from this width of its document on.
inline constexpr double LXCCHistorySideBySideWidth = 620;

// What the history page gives the frame. The builders set the views and the content heights;
// the layout stores `detailUsesSideBySideLayout` when the detail width crosses 620 and then asks
// for the selected record's detail to be built again.
struct LXCCHistoryLayoutViews {
    QPointer<QScrollArea> body;
    QPointer<QWidget> bodyDocument;
    QPointer<QWidget> card;
    QPointer<QWidget> clip;
    QPointer<QScrollArea> list;
    QPointer<QWidget> listDocument;
    QPointer<QWidget> separator;
    QPointer<QScrollArea> detail;
    QPointer<QWidget> detailDocument;
    double listIntrinsicHeight = 0;
    double detailIntrinsicHeight = 0;
    bool detailUsesSideBySideLayout = false;
    // The header row (search, filter, count) for the current width.
    std::function<void()> layoutSearchAndCount;
    // Whether a record is selected, and the rebuild of its detail for the new arrangement.
    std::function<bool()> hasSelectedRecord;
    std::function<void()> rebuildDetailForSelectedRecord;
};
// Lays out the history page of `page` (null: nothing) for the metrics. The list is a widget
// inheriting LXCCHistoryListView that fills the list document.
void LXCCLayoutHistoryPage(QWidget *page, LXCCHistoryLayoutViews &views, const LXCCLayoutMetrics &metrics,
                           LXCCAdaptiveLayout &adaptive);
// Held across a window pass: the pass's general part sizes the history card taller than the
// history layout then does, and the list's scroll position would be cut back to the shorter
// range on the way; it is put back when the pass ends.
class LXCCHistoryListOffsetKeeper {
public:
    explicit LXCCHistoryListOffsetKeeper(const LXCCHistoryLayoutViews &views);
    ~LXCCHistoryListOffsetKeeper();
    LXCCHistoryListOffsetKeeper(const LXCCHistoryListOffsetKeeper &) = delete;
    LXCCHistoryListOffsetKeeper &operator=(const LXCCHistoryListOffsetKeeper &) = delete;

private:
    QPointer<QScrollArea> list_;
    int offset_ = 0;
};

// Dictionary: the grid for an inner card width and the frames of every entry.
struct LXCCDictionaryGrid {
    int columns = 0;
    double cellWidth = 0;
};
LXCCDictionaryGrid LXCCDictionaryGridForInnerWidth(double innerWidth);

struct LXCCDictionarySection {
    bool hasHeading = false;
    int entries = 0;
};
struct LXCCDictionaryFrames {
    QRectF title;
    QRectF emptyMessage; // empty when there is no message
    QRectF termHeading;  // empty when the section is not laid out
    QVector<QRectF> terms;
    QRectF correctionHeading;
    QVector<QRectF> corrections;
    double cardHeight = 0;
};
// The list card's contents for its inner width: the title, then either the empty message or
// the term and correction sections (a section without its heading or its entries is left
// alone).
LXCCDictionaryFrames LXCCDictionaryFramesFor(double innerWidth, bool hasEmptyMessage,
                                             LXCCDictionarySection terms, LXCCDictionarySection corrections);

struct LXCCDictionaryLayoutViews {
    QPointer<QScrollArea> scrollView;
    QPointer<QWidget> document;
    QPointer<QWidget> listCard;
};
// Places the list card's contents: labels named "dictionary-collection-title",
// "dictionary-empty-message", "dictionary-ordinary-section-title" and
// "dictionary-correction-section-title", and the entries (widgets inheriting
// LXCCDictionaryEntryView; their boolean property "correction" sorts them), then sizes the
// card and the document. The dictionary page runs it after every reload of its list and in
// every window layout pass, once the document has taken the scroll view's width.
void LXCCLayoutDictionaryEntries(const LXCCDictionaryLayoutViews &views);

// Models page: the scroll document follows the clip width and reaches 16 below the polishing
// card; the scroll position is kept within the new range. A notice that is not hidden stands
// at the top, as tall as its text needs (heightForWidth), and the cards move down below it.
struct LXCCModelsLayoutViews {
    QPointer<QScrollArea> scrollView;
    QPointer<QWidget> document;
    QPointer<QWidget> llmCard;
    QPointer<QWidget> asrCard;
    QPointer<QWidget> notice;
};
void LXCCLayoutModelsDocument(const LXCCModelsLayoutViews &views, LXCCAdaptiveLayout &adaptive);

// Speed-test page: the CSV button ("speedtest-copy-csv") stays 140 from the right, and the
// figures of the summary row ("speedtest-metrics") take thirds of its width, hairlines between.
void LXCCLayoutSpeedtestPage(QWidget *page, double pageWidth, const LXCCAdaptiveLayout &adaptive);
// The x of a summary-row view with baseline `baseline` in a row whose columns are
// `columnWidth` wide, and its width (unchanged for hairlines).
QRectF LXCCSpeedtestMetricFrame(const QRectF &baseline, const QRectF &current, double columnWidth);
