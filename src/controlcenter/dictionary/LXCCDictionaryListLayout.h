#pragma once

#include <QList>
#include <QRectF>

// Where the dictionary list card puts its parts for a document width: the header, then
// either the empty message or the term section and the rule section, each a heading over a
// grid of 44-point cells (5 columns from an inner width of 1040, 4 from 820, 3 from 560,
// else 2).
struct LXCCDictionaryListPlan {
    QRectF card;
    double documentHeight = 0;
    QRectF header;
    QRectF emptyMessage; // null without the message
    QRectF termHeading;  // null without terms
    QRectF ruleHeading;  // null without rules
    QList<QRectF> termRows;
    QList<QRectF> ruleRows;
};

struct LXCCDictionaryListContent {
    bool emptyMessage = false;
    qsizetype terms = 0;
    qsizetype rules = 0;
};

// `card` is the card's current frame (its y is kept); `clipHeight` the visible height of
// the scroll view.
LXCCDictionaryListPlan LXCCPlanDictionaryList(const LXCCDictionaryListContent &content, double documentWidth,
                                              double clipHeight, const QRectF &card);
