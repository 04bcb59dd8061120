/*
 * Places the history, dictionary, models and speed-test pages for the given metrics by setting
 * frames directly and sizing each scroll document against its scroll area's viewport. On the
 * history and models pages it hands the documents to an LXCCAdaptiveLayout for everything below
 * the views placed here. Column widths, the dictionary grid and speed-test metric frames come from
 * free functions that need no widgets. The history pass also calls back into its owner through the
 * optional search-and-count and rebuild callbacks in its views struct, and
 * LXCCHistoryListOffsetKeeper holds the list's vertical offset across a scope.
 */
#include "controlcenter/layout/LXCCPageLayouts.h"

#include "controlcenter/layout/LXCCAdaptiveLayout.h"
#include "kit/LXCCGeometry.h"

#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The history body starts this far down the page; nothing above it is touched here.
constexpr double kHistoryHeader = 83;

QList<QWidget *> childWidgets(QWidget *view) {
    QList<QWidget *> children;
    for (QObject *child : view->children())
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
            children.append(widget);
    return children;
}

// What the scroll view shows of its document; read from the view's own size, which a hidden
// page also has up to date (its viewport catches up only when shown).
QSizeF clipSize(const QScrollArea *scrollArea) {
    return QSizeF(scrollArea->maximumViewportSize());
}

// Scroll offsets survive a layout; only sideways scrolling is undone.
void scrollToLeftEdge(QScrollArea *scrollArea) {
    scrollArea->horizontalScrollBar()->setValue(0);
}

// Between the models page's notice and the first card, as between the cards.
constexpr int kModelsNoticeGap = 20;

// Only the size changes; the view stays where it is.
void resizeKeepingOrigin(QWidget *view, double width, double height) {
    LXCCSetFrame(view, QRectF(view->pos(), QSizeF(width, height)));
}

} // namespace

QSizeF LXCCScrollClipSize(const QScrollArea *scrollArea) {
    return scrollArea ? clipSize(scrollArea) : QSizeF();
}

// A card 896 wide in 956 points of content gives extra 200 and a list of 354, raised to 360
// because the content is wider than 900. The detail gets 535, with one point going to the
// separator. The list stays between 254 and 460, and the detail is never under 260.
LXCCHistoryColumns LXCCHistoryColumnsForCard(double cardWidth, double contentWidth) {
    const double extra = std::max(0.0, cardWidth - 696);
    double list = std::min(460.0, std::max(254.0, 254 + extra / 2));
    if (contentWidth > 900)
        list = std::max(list, 360.0);
    return {list, std::max(260.0, cardWidth - list - 1)};
}

// Reads the list's vertical offset on construction and writes it back on destruction, so a layout
// run within its scope leaves the list where it was scrolled. Without a list it does nothing.
LXCCHistoryListOffsetKeeper::LXCCHistoryListOffsetKeeper(const LXCCHistoryLayoutViews &views)
    : list_(views.list), offset_(list_ ? list_->verticalScrollBar()->value() : 0) {}

LXCCHistoryListOffsetKeeper::~LXCCHistoryListOffsetKeeper() {
    if (list_)
        list_->verticalScrollBar()->setValue(offset_);
}

void LXCCLayoutHistoryPage(QWidget *page, LXCCHistoryLayoutViews &views, const LXCCLayoutMetrics &metrics,
                           LXCCAdaptiveLayout &adaptive) {
    if (!page || !views.body)
        return;
    // The body is framed first because the clip size read next comes from its new size.
    LXCCSetFrame(views.body, QRectF(0, kHistoryHeader, metrics.pageWidth,
                                    std::max(1.0, metrics.contentHeight - kHistoryHeader)));
    const QSizeF body = clipSize(views.body);
    // 283 is the smallest document that still holds the 220-point card at y 47 with 16 points
    // below it.
    const double documentHeight = std::max(283.0, body.height());
    if (views.bodyDocument)
        LXCCSetFrame(views.bodyDocument, QRectF(0, 0, body.width(), documentHeight));
    scrollToLeftEdge(views.body);
    // Runs after the document has its new width and before the card is placed.
    if (views.layoutSearchAndCount)
        views.layoutSearchAndCount();

    const double cardHeight = std::max(220.0, documentHeight - 47 - 16);
    const double cardWidth = body.width() - 60;
    if (views.card)
        LXCCSetFrame(views.card, QRectF(30, 47, cardWidth, cardHeight));
    if (views.clip)
        LXCCSetFrame(views.clip, QRectF(0, 0, cardWidth, cardHeight));
    const LXCCHistoryColumns columns = LXCCHistoryColumnsForCard(cardWidth, metrics.contentWidth);
    if (views.list)
        LXCCSetFrame(views.list, QRectF(0, 0, columns.listWidth, cardHeight));
    if (views.separator)
        LXCCSetFrame(views.separator, QRectF(columns.listWidth, 0, 0.5, cardHeight));
    if (views.detail)
        LXCCSetFrame(views.detail, QRectF(columns.listWidth + 1, 0, columns.detailWidth, cardHeight));

    if (views.list && views.listDocument) {
        const double width = std::max(1.0, clipSize(views.list).width());
        // The list document is at least the card's height and grows to the rows' intrinsic height,
        // so the list scrolls.
        resizeKeepingOrigin(views.listDocument, width, std::max(cardHeight, views.listIntrinsicHeight));
        const double height = views.listDocument->height();
        // The empty title and subtitle are centred as a 69-high group: in a 400-high document the
        // title goes at 165 and the subtitle at 192.
        const double emptyTop = std::floor((height - 69) / 2);
        for (QWidget *child : childWidgets(views.listDocument)) {
            const QString name = child->objectName();
            if (child->inherits("LXCCHistoryListView"))
                LXCCSetFrame(child, QRectF(0, 0, width, height));
            else if (name == QLatin1String("history-empty-title"))
                LXCCSetFrame(child, QRectF(20, emptyTop, std::max(1.0, width - 40), child->height()));
            else if (name == QLatin1String("history-empty-subtitle"))
                LXCCSetFrame(child, QRectF(25, emptyTop + 27, std::max(1.0, width - 50), child->height()));
        }
        scrollToLeftEdge(views.list);
    }

    if (views.detail && views.detailDocument) {
        const double width = std::max(1.0, clipSize(views.detail).width());
        resizeKeepingOrigin(views.detailDocument, width, std::max(cardHeight, views.detailIntrinsicHeight));
        const double height = views.detailDocument->height();
        for (QWidget *child : childWidgets(views.detailDocument))
            if (child->objectName() == QLatin1String("history-detail-empty"))
                LXCCSetFrame(child, QRectF(child->x(), std::floor((height - child->height()) / 2),
                                           std::max(1.0, width - 70), child->height()));
        // Crossing LXCCHistorySideBySideWidth flips the flag, but the detail is rebuilt only when
        // a record is selected and both callbacks are set. Capturing again gives the rebuilt views
        // baselines at their built frames, while views that already had one keep it.
        const bool sideBySide = width >= LXCCHistorySideBySideWidth;
        if (sideBySide != views.detailUsesSideBySideLayout) {
            views.detailUsesSideBySideLayout = sideBySide;
            if (views.hasSelectedRecord && views.hasSelectedRecord() &&
                views.rebuildDetailForSelectedRecord) {
                views.rebuildDetailForSelectedRecord();
                if (views.detailDocument)
                    adaptive.captureBaseline(views.detailDocument, true);
            }
        }
        // Adapts the detail content to the new width whether or not it was rebuilt.
        if (views.detailDocument)
            adaptive.layoutDescendants(views.detailDocument);
        scrollToLeftEdge(views.detail);
    }
}

// Width 700 gives 3 columns of floor(680 / 3) = 226; width 900 gives 4 of 217; width 500 gives 2
// of 245.
LXCCDictionaryGrid LXCCDictionaryGridForInnerWidth(double innerWidth) {
    int columns = 3;
    if (innerWidth >= 1040)
        columns = 5;
    else if (innerWidth >= 820)
        columns = 4;
    else if (innerWidth < 560)
        columns = 2;
    return {columns, std::floor((innerWidth - (columns - 1) * 10) / columns)};
}

// With 5 terms in 3 columns and no corrections, the heading sits at 52, the entries start at 76 in
// two rows 54 apart, y ends at 174, and the card takes its minimum of 272. An empty message
// replaces both sections and leaves y at 88, so the card is again 272.
LXCCDictionaryFrames LXCCDictionaryFramesFor(double innerWidth, bool hasEmptyMessage,
                                             LXCCDictionarySection terms, LXCCDictionarySection corrections) {
    LXCCDictionaryFrames frames;
    frames.title = QRectF(18, 16, innerWidth, 18);
    double y = 52;
    if (hasEmptyMessage) {
        frames.emptyMessage = QRectF(18, 52, innerWidth, 18);
        y = 88;
    } else {
        const LXCCDictionaryGrid grid = LXCCDictionaryGridForInnerWidth(innerWidth);
        bool laidOut = false;
        const auto section = [&](const LXCCDictionarySection &s, QRectF &heading, QVector<QRectF> &entries) {
            // A section without a heading or without entries is skipped and leaves its frames
            // empty, which LXCCLayoutDictionaryEntries reads as nothing to place.
            if (!s.hasHeading || s.entries <= 0)
                return;
            // 22 points separate a section from the one before it.
            if (laidOut)
                y += 22;
            heading = QRectF(18, y, innerWidth, 16);
            y += 24;
            for (int k = 0; k < s.entries; ++k)
                entries.append(QRectF(18 + (k % grid.columns) * (grid.cellWidth + 10),
                                      y + (k / grid.columns) * 54, grid.cellWidth, 44));
            const int rows = (s.entries + grid.columns - 1) / grid.columns;
            // y ends at the last row's bottom, not after a trailing gap.
            y += rows * 44 + (rows - 1) * 10;
            laidOut = true;
        };
        section(terms, frames.termHeading, frames.terms);
        section(corrections, frames.correctionHeading, frames.corrections);
    }
    frames.cardHeight = std::max(272.0, y + 18);
    return frames;
}

void LXCCLayoutDictionaryEntries(const LXCCDictionaryLayoutViews &views) {
    if (!views.listCard || !views.document)
        return;
    QWidget *card = views.listCard;
    LXCCSetFrame(card,
                 QRectF(30, card->y(), std::max(70.0, double(views.document->width()) - 60), card->height()));
    const double inner = std::max(70.0, double(card->width()) - 36);

    QWidget *title = nullptr, *empty = nullptr, *termHeading = nullptr, *correctionHeading = nullptr;
    QList<QWidget *> terms, corrections;
    for (QWidget *child : childWidgets(card)) {
        const QString name = child->objectName();
        // The title, empty message and headings count only as QLabels. Entries are found by class
        // and split by their boolean "correction" property, keeping child order.
        const bool isLabel = qobject_cast<QLabel *>(child) != nullptr;
        if (isLabel && name == QLatin1String("dictionary-collection-title"))
            title = child;
        else if (isLabel && name == QLatin1String("dictionary-empty-message"))
            empty = child;
        else if (isLabel && name == QLatin1String("dictionary-ordinary-section-title"))
            termHeading = child;
        else if (isLabel && name == QLatin1String("dictionary-correction-section-title"))
            correctionHeading = child;
        else if (child->inherits("LXCCDictionaryEntryView"))
            (child->property("correction").toBool() ? corrections : terms).append(child);
    }
    const LXCCDictionaryFrames frames =
        LXCCDictionaryFramesFor(inner, empty != nullptr, {termHeading != nullptr, int(terms.size())},
                                {correctionHeading != nullptr, int(corrections.size())});
    if (title)
        LXCCSetFrame(title, frames.title);
    if (empty) {
        LXCCSetFrame(empty, frames.emptyMessage);
    } else {
        const auto place = [](QWidget *heading, const QRectF &headingFrame, const QList<QWidget *> &entries,
                              const QVector<QRectF> &entryFrames) {
            // An empty heading frame means the section was skipped, so its heading and entries are
            // left as they are. Otherwise each frame list matches its entry list in length, since
            // both come from the same counts.
            if (headingFrame.isEmpty())
                return;
            LXCCSetFrame(heading, headingFrame);
            for (qsizetype k = 0; k < entries.size(); ++k)
                LXCCSetFrame(entries.at(k), entryFrames.at(k));
        };
        place(termHeading, frames.termHeading, terms, frames.terms);
        place(correctionHeading, frames.correctionHeading, corrections, frames.corrections);
    }
    // The card's height is set last, after its children. The document then grows to the card's
    // bottom plus 14, and is at least the viewport's height.
    LXCCSetFrame(card, QRectF(card->x(), card->y(), card->width(), frames.cardHeight));
    if (views.scrollView) {
        const QSizeF clip = clipSize(views.scrollView);
        resizeKeepingOrigin(views.document, clip.width(),
                            std::max(clip.height(), double(card->geometry().bottom() + 1) + 14));
    }
}

void LXCCLayoutModelsDocument(const LXCCModelsLayoutViews &views, LXCCAdaptiveLayout &adaptive) {
    if (!views.scrollView || !views.document)
        return;
    // The offset is read before the document changes and clamped back into range afterwards.
    QScrollBar *bar = views.scrollView->verticalScrollBar();
    const int offset = bar->value();
    const QSizeF clip = clipSize(views.scrollView);
    resizeKeepingOrigin(views.document, clip.width(), views.document->height());
    adaptive.layoutDescendants(views.document);
    // The notice goes to the top at the height its width needs, and both cards move down by that
    // height plus the gap. The shift does not pile up over passes, because the adaptive pass just
    // before set the cards from their baselines rather than from their current positions.
    if (views.notice && !views.notice->isHidden()) {
        const QRect frame = views.notice->geometry();
        const int height = views.notice->heightForWidth(frame.width());
        LXCCSetFrame(views.notice, QRectF(frame.x(), 0, frame.width(), height));
        for (QWidget *card : {views.asrCard.data(), views.llmCard.data()})
            if (card)
                card->move(card->x(), card->y() + height + kModelsNoticeGap);
    }
    // With no LLM card, the document is just the viewport's height.
    const double cardBottom = views.llmCard ? double(views.llmCard->geometry().bottom() + 1) + 16 : 0;
    resizeKeepingOrigin(views.document, clip.width(), std::max(clip.height(), cardBottom));
    const int range = std::max(0, views.document->height() - int(clip.height()));
    bar->setValue(std::clamp(offset, 0, range));
}

// A baseline at most 1 wide only moves: its x, counted in units of 232, is rounded to a column
// boundary. Any other baseline takes the column its centre falls in, clamped to 0 to 2, and that
// column's full width. With columns 300 wide, x 232 moves to 300, and x 240 with width 200 (centre
// 340, column 1) becomes x 300 with width 300. y and height come from the current frame.
QRectF LXCCSpeedtestMetricFrame(const QRectF &baseline, const QRectF &current, double columnWidth) {
    QRectF frame = current;
    if (baseline.width() <= 1) {
        frame.moveLeft(std::floor(std::round(baseline.x() / 232) * columnWidth));
        return frame;
    }
    const int column = std::clamp(int(std::floor((baseline.x() + baseline.width() / 2) / 232)), 0, 2);
    frame.setLeft(std::floor(column * columnWidth));
    frame.setWidth(std::ceil(columnWidth));
    return frame;
}

// Only the copy button and the metric figures move. The button is set 140 from the page's right
// edge at its current size. The figures are divided by the metrics view's width as it stands, so
// that view must already be sized. Figures without a baseline keep their frames.
void LXCCLayoutSpeedtestPage(QWidget *page, double pageWidth, const LXCCAdaptiveLayout &adaptive) {
    if (!page)
        return;
    for (QWidget *child : childWidgets(page)) {
        if (child->objectName() == QLatin1String("speedtest-copy-csv")) {
            LXCCSetFrame(child, QRectF(pageWidth - 140, child->y(), child->width(), child->height()));
        } else if (child->objectName() == QLatin1String("speedtest-metrics")) {
            const double columnWidth = child->width() / 3.0;
            for (QWidget *figure : childWidgets(child))
                if (adaptive.hasBaseline(figure))
                    LXCCSetFrame(figure, LXCCSpeedtestMetricFrame(adaptive.baselineFrame(figure),
                                                                  QRectF(figure->geometry()), columnWidth));
        }
    }
}
