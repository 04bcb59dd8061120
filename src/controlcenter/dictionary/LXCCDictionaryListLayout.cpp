/*
 * Computes the list card's frames from the entry counts and the document width, without touching
 * widgets. The inner width picks the column count and an integer cell width. A running y then
 * stacks the header, then the empty message or the two sections, and finally gives the card and
 * document heights.
 */
#include "controlcenter/dictionary/LXCCDictionaryListLayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double inset = 18;
constexpr double gap = 10;
constexpr double rowHeight = 44;

int columnsFor(double innerWidth) {
    if (innerWidth >= 1040)
        return 5;
    if (innerWidth >= 820)
        return 4;
    return innerWidth < 560 ? 2 : 3;
}

} // namespace

LXCCDictionaryListPlan LXCCPlanDictionaryList(const LXCCDictionaryListContent &content, double documentWidth,
                                              double clipHeight, const QRectF &card) {
    LXCCDictionaryListPlan plan;
    // At width 756 the card is 696 wide and the inner width 660, so there are 3 columns of
    // floor(640 / 3) = 213 points.
    const double cardWidth = std::max(documentWidth - 60, 70.0);
    const double inner = std::max(cardWidth - 36, 70.0);
    const int columns = columnsFor(inner);
    const double cellWidth = std::floor((inner - (columns - 1) * gap) / columns);
    plan.header = {inset, 16, inner, 18};
    double y = 52;
    if (content.emptyMessage) {
        plan.emptyMessage = {inset, 52, inner, 18};
        y = 88;
    } else {
        bool first = true;
        // An empty section adds nothing, and the 22-point gap comes only before a second shown
        // section. Seven cells in 3 columns take 3 lines and add 3 * 44 + 2 * 10 = 152.
        const auto placeSection = [&](qsizetype count, QRectF &heading, QList<QRectF> &rows) {
            if (count == 0)
                return;
            if (!first)
                y += 22;
            first = false;
            heading = {inset, y, inner, 16};
            y += 24;
            for (qsizetype i = 0; i < count; ++i)
                rows.append({inset + double(i % columns) * (cellWidth + gap),
                             y + double(i / columns) * (rowHeight + gap), cellWidth, rowHeight});
            const double lines = std::ceil(double(count) / columns);
            y += lines * rowHeight + (lines - 1) * gap;
        };
        placeSection(content.terms, plan.termHeading, plan.termRows);
        placeSection(content.rules, plan.ruleHeading, plan.ruleRows);
    }
    // The card is never shorter than 272, and the document is at least the visible height.
    plan.card = {30, card.y(), cardWidth, std::max(y + 18, 272.0)};
    plan.documentHeight = std::max(clipHeight, plan.card.bottom() + 14);
    return plan;
}
