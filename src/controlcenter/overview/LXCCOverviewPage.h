#pragma once

#include "controlcenter/LXControlCenterPage.h"
#include "controlcenter/overview/LXCCOverviewCalendar.h"
#include "pipeline/LXHistoryRecord.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

// The overview ("概览"): how much typing time dictation saved in the chosen period, with a
// plausible range, three counters, the rhythm chart and three highlights, and a warning pill
// while automatic pasting lacks its permission. It keeps no model: every build reads the
// history and the clock again. The chosen period lives as long as the page object.
class LXCCOverviewPage : public LXControlCenterPage {
public:
    // What a build reads; empty members take the history store, the system clock, the
    // platform's accessibility trust, the local calendar, and animations unless the desktop
    // asks for reduced motion or a snapshot mode runs.
    struct Environment {
        std::function<QList<LXHistoryRecord>()> records;
        std::function<QDateTime()> now;
        std::function<bool()> accessibilityTrusted;
        std::function<bool()> animationsAllowed;
        std::function<LXCCOverviewCalendar()> calendar;
    };

    explicit LXCCOverviewPage(LXControlCenterWindowController &controller, Environment environment = {});
    // Takes effect at the next build.
    void setEnvironment(Environment environment);

    QWidget *buildPage() override;
    // The entrance: the hero, then the card row, slide up 6 points and fade in.
    void pageDidEnterFromAnotherPage() override;

    // 0 this week, 1 this month, 2 all time.
    int overviewPeriod() const { return m_period; }
    // Counts every animation request; a delayed entrance step runs only while it is unchanged.
    quint64 overviewAnimationGeneration() const { return *m_animationGeneration; }

    // The period switch's action: stores the segment (kept within 0 to 2), rebuilds the page,
    // shows only it and fades its scrolling content in.
    void overviewPeriodChanged(int segment);
    void animateOverviewPage(QWidget *page, bool periodTransition);

private:
    Environment m_environment;
    int m_period = 0;
    // Shared with the delayed entrance steps, which may outlive the page object (they belong to
    // views the controller deletes later).
    std::shared_ptr<quint64> m_animationGeneration = std::make_shared<quint64>(0);
};

std::unique_ptr<LXControlCenterPage> LXMakeOverviewPage(LXControlCenterWindowController &controller);
