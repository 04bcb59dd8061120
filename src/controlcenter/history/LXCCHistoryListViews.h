#pragma once

#include "kit/LXCCControl.h"
#include "kit/LXCCHoverControl.h"

#include <QString>

// The header of a day group: its title, a chevron that points right while the group is
// collapsed, and a hairline below. A press (or Return or Space) sends the action at once.
class LXCCHistorySectionHeaderView : public LXCCControl {
    Q_OBJECT
public:
    explicit LXCCHistorySectionHeaderView(QWidget *parent = nullptr);

    QString sectionIdentifier() const { return m_sectionIdentifier; }
    void setSectionIdentifier(const QString &identifier) { m_sectionIdentifier = identifier; }
    QString sectionTitle() const { return m_sectionTitle; }
    void setSectionTitle(const QString &title);
    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);

    QString accessibleValueText() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateAccessibility();

    QString m_sectionIdentifier;
    QString m_sectionTitle = QStringLiteral("");
    bool m_collapsed = false;
};

// The heart of a row: filled in the history accent for a favourite, an outline otherwise.
class LXCCHistoryFavoriteButton : public LXCCControl {
    Q_OBJECT
public:
    explicit LXCCHistoryFavoriteButton(QWidget *parent = nullptr);

    QString recordIdentifier() const { return m_recordIdentifier; }
    void setRecordIdentifier(const QString &identifier) { m_recordIdentifier = identifier; }
    bool favoriteRecord() const { return m_favoriteRecord; }
    void setFavoriteRecord(bool favorite);

    QString accessibleValueText() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_recordIdentifier;
    bool m_favoriteRecord = false;
};

// One record in the list: the time, up to two lines of preview with the provenance prefix in
// the metadata style, the query's occurrences in the accent and a red mark for a system issue,
// the selection tint with its bar, and the heart, shown while the row is a favourite, hovered
// or selected. Up and Down move the selection to the neighbouring row.
class LXCCHistoryRowView : public LXCCHoverControl {
    Q_OBJECT
public:
    explicit LXCCHistoryRowView(QWidget *parent = nullptr);

    QString recordIdentifier() const { return m_recordIdentifier; }
    void setRecordIdentifier(const QString &identifier) { m_recordIdentifier = identifier; }
    QString snippetText() const { return m_snippetText; }
    void setSnippetText(const QString &text) { m_snippetText = text; }
    QString timeText() const { return m_timeText; }
    void setTimeText(const QString &text) { m_timeText = text; }
    QString queryText() const { return m_queryText; }
    void setQueryText(const QString &text) { m_queryText = text; }
    // Start and length of the prefix naming the matching field; a negative start for none.
    qsizetype provenanceStart() const { return m_provenanceStart; }
    qsizetype provenanceLength() const { return m_provenanceLength; }
    void setProvenanceRange(qsizetype start, qsizetype length);
    bool failedRecord() const { return m_failedRecord; }
    void setFailedRecord(bool failed) { m_failedRecord = failed; }
    bool systemIssueRecord() const { return m_systemIssueRecord; }
    void setSystemIssueRecord(bool issue) { m_systemIssueRecord = issue; }

    bool selectedRecord() const { return m_selectedRecord; }
    void setSelectedRecord(bool selected);
    bool favoriteRecord() const { return m_favoriteRecord; }
    void setFavoriteRecord(bool favorite);
    LXCCHistoryFavoriteButton *favoriteButton() const { return m_favoriteButton; }
    void updateFavoriteButtonVisibility();

    // The text as drawn: the mark's two characters when there is one, then the snippet.
    QString drawnText() const;
    // Character ranges of the drawn text and how each is styled.
    enum class Style { Mark, Provenance, Highlight };
    struct StyledRange {
        qsizetype start;
        qsizetype length;
        Style style;
    };
    QList<StyledRange> styledRanges() const;

    std::optional<bool> accessibleChecked() const override { return std::nullopt; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_recordIdentifier;
    QString m_snippetText;
    QString m_timeText;
    QString m_queryText;
    qsizetype m_provenanceStart = -1;
    qsizetype m_provenanceLength = 0;
    bool m_failedRecord = false;
    bool m_systemIssueRecord = false;
    bool m_selectedRecord = false;
    bool m_favoriteRecord = false;
    LXCCHistoryFavoriteButton *m_favoriteButton = nullptr;
};

// The hairline between the list and the detail column.
class LXCCHistoryListSeparatorView : public QWidget {
    Q_OBJECT
public:
    explicit LXCCHistoryListSeparatorView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
