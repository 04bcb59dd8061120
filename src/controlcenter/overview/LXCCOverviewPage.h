#pragma once

#include "controlcenter/LXControlCenterPage.h"
#include "controlcenter/overview/LXCCOverviewCalendar.h"
#include "controlcenter/overview/LXCCOverviewFiguresSource.h"
#include "pipeline/LXHistoryRecord.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class LXCCOverviewRhythmView;
class LXCCTextLabel;
class QLabel;
class QWidget;

// The overview ("概览"): how much typing time dictation saved in the chosen period, with a
// plausible range, three counters, the rhythm chart and three highlights, and a warning pill
// while automatic pasting lacks its permission. Every build reads the history and the clock
// again; the figures counted from them are kept until the history, the period or the minute
// changes, and a large history is counted in the background: the page shows the figures it had
// (the empty state at first) and fills in when the count arrives. The chosen period lives as
// long as the page object.
class LXCCOverviewPage : public LXControlCenterPage {
public:
    // What a build reads; empty members take the history store, the system clock, the
    // desktop's accessibility bus, the local calendar, animations unless the desktop
    // asks for reduced motion or a snapshot mode runs, and background counts for large
    // histories except in a snapshot mode (which draws once, at once).
    struct Environment {
        std::function<QList<LXHistoryRecord>()> records;
        std::function<QDateTime()> now;
        std::function<bool()> accessibilityBusEnabled;
        std::function<bool()> animationsAllowed;
        std::function<LXCCOverviewCalendar()> calendar;
        std::function<bool(qsizetype recordCount)> countsInBackground;
    };

    explicit LXCCOverviewPage(LXControlCenterWindowController &controller, Environment environment = {});
    // Takes effect at the next build.
    void setEnvironment(Environment environment);

    QWidget *buildPage() override;
    // The entrance: the hero, then the card row, slide up 6 points and fade in.
    void pageDidEnterFromAnotherPage() override;
    // A closed window keeps the figures on show but not the history they were counted from.
    void windowWillClose() override;

    // 0 this week, 1 this month, 2 all time.
    int overviewPeriod() const { return m_period; }
    // Counts every animation request; a delayed entrance step runs only while it is unchanged.
    quint64 overviewAnimationGeneration() const { return *m_animationGeneration; }
    // The page waits for figures counted in the background.
    bool figuresArePending() const { return m_figures && m_figures->isCounting(); }

    // The period switch's action: stores the segment (kept within 0 to 2), rebuilds the page,
    // shows only it and fades its scrolling content in.
    void overviewPeriodChanged(int segment);
    void animateOverviewPage(QWidget *page, bool periodTransition);

private:
    // The views of the current build that show figures.
    struct FigureViews {
        QPointer<LXCCTextLabel> estimate;
        QPointer<LXCCTextLabel> range;
        QList<QPointer<QLabel>> metricValues;
        QPointer<LXCCTextLabel> rhythmTotal;
        QPointer<LXCCOverviewRhythmView> chart;
        QList<QPointer<QLabel>> highlights;
    };
    void showFigures(const LXCCOverviewFigures &figures);

    Environment m_environment;
    std::unique_ptr<LXCCOverviewFiguresSource> m_figures;
    FigureViews m_views;
    int m_period = 0;
    // Shared with the delayed entrance steps, which may outlive the page object (they belong to
    // views the controller deletes later).
    std::shared_ptr<quint64> m_animationGeneration = std::make_shared<quint64>(0);
};

std::unique_ptr<LXControlCenterPage> LXMakeOverviewPage(LXControlCenterWindowController &controller);
