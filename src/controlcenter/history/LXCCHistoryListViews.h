#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

// Character ranges of the drawn text and how each is styled.
enum class LXCCHistoryRowStyle { Mark, Provenance, Highlight };
struct LXCCHistoryRowStyledRange {
    qsizetype start;
    qsizetype length;
    LXCCHistoryRowStyle style;
};

// What one record's row shows: the time, up to two lines of preview with the provenance prefix
// in the metadata style, the query's occurrences in the accent and a red mark for a system
// issue.
struct LXCCHistoryRowContent {
    QString snippetText;
    QString timeText;
    QString queryText;
    // Start and length of the prefix naming the matching field; a negative start for none.
    qsizetype provenanceStart = -1;
    qsizetype provenanceLength = 0;
    bool failedRecord = false;
    bool systemIssueRecord = false;
    // Worked out from the fields above by LXCCHistoryRowPrepareDrawing, once per row rather
    // than at every paint: the text as drawn (the mark's two characters when there is one,
    // then the snippet, "无文本" when it is empty) and its styled ranges.
    QString drawnText;
    QList<LXCCHistoryRowStyledRange> styledRanges;
};

void LXCCHistoryRowPrepareDrawing(LXCCHistoryRowContent &content);

// Where a row's heart sits in a row `width` wide.
QRectF LXCCHistoryFavoriteRect(double width);

// Drawing in the list's coordinates, `bounds` being the item's rectangle. `keyboardFocus`
// draws the focus border of a control the keyboard reached.
//
// A day group's header: its title, a chevron that points right while the group is collapsed,
// and a hairline below.
void LXCCHistoryPaintSectionHeader(QPainter &painter, const QRectF &bounds, const QString &title,
                                   bool collapsed, bool keyboardFocus);
// A record's row: the selection tint with its bar, the time and the preview, and the hairline.
void LXCCHistoryPaintRow(QPainter &painter, const QRectF &bounds, const LXCCHistoryRowContent &content,
                         bool selected, bool keyboardFocus);
// The heart in `bounds`: filled in the history accent for a favourite, an outline otherwise.
void LXCCHistoryPaintFavorite(QPainter &painter, const QRectF &bounds, bool favorite, bool keyboardFocus);

// The hairline between the list and the detail column.
class LXCCHistoryListSeparatorView : public QWidget {
    Q_OBJECT
public:
    explicit LXCCHistoryListSeparatorView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
