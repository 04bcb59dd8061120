#pragma once

#include "controlcenter/overview/LXCCOverviewFigures.h"
#include "platform/Queues.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Keeps the overview's figures in step with the history without holding up a page build: they
// are counted once per list of records, period and minute, and a large history is counted on a
// queue of its own while the page shows what it had. A newer reading supersedes a count still
// running, whose figures are then dropped when they arrive. Main thread only.
class LXCCOverviewFiguresSource {
public:
    // What the figures are counted from.
    struct Reading {
        QList<LXHistoryRecord> records;
        int period = 0;
        QDateTime now;
        LXCCOverviewCalendar calendar;
    };
    struct Options {
        // Whether a history of that many records is counted in the background; empty: from
        // 1,000 records on.
        std::function<bool(qsizetype recordCount)> countsInBackground;
        // Runs a background count; empty: the overview's serial work queue.
        std::function<void(platform::Task)> runInBackground;
    };

    // `delivered` runs on the main thread whenever a background count's figures become the
    // current ones.
    LXCCOverviewFiguresSource(Options options, std::function<void()> delivered);
    ~LXCCOverviewFiguresSource();
    LXCCOverviewFiguresSource(const LXCCOverviewFiguresSource &) = delete;
    LXCCOverviewFiguresSource &operator=(const LXCCOverviewFiguresSource &) = delete;

    // Nothing when the current figures, or the count running, come from the same records
    // (the same list, not an equal one), period and time zone, read less than a minute apart;
    // otherwise counts now for a small history or starts a background count for a large one.
    void update(const Reading &reading);
    // The current figures when they are for that period.
    std::optional<LXCCOverviewFigures> figures(int period) const;
    // A background count runs whose figures have not arrived.
    bool isCounting() const;
    // Lets go of the records the current figures were counted from, which would otherwise stay
    // in memory after the store dropped them, and drops a count still running, whose figures
    // would hold its records again; the figures stay until the next count, which the next
    // update starts whatever it reads.
    void releaseRecords();

    struct State;

private:
    Options options_;
    std::shared_ptr<State> state_;
    // The ticket of the newest reading, for a background count to see that it was superseded
    // before it began.
    std::shared_ptr<std::atomic<quint64>> newestTicket_ = std::make_shared<std::atomic<quint64>>(0);
};
