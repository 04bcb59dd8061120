/*
 * Decides for each reading whether the current figures still hold, whether a count already running
 * will serve, or whether a new count is needed, which then runs at once or goes to a serial
 * background queue. A shared atomic ticket moves on with every reading that starts, replaces or
 * cancels a count, and also on release and destruction. The background task checks that ticket
 * before counting and again on the main queue, so only the newest count becomes current. The task
 * reaches State only through a weak pointer, so figures that arrive after the source is gone are
 * dropped.
 */
#include "controlcenter/overview/LXCCOverviewFiguresSource.h"

#include "platform/Runtime.h"

#include <cstdlib>

namespace {

constexpr qsizetype kBackgroundFromRecords = 1000;
// Two readings whose `now` values lie 59 seconds apart count as the same reading; 60 seconds apart
// they do not.
constexpr qint64 kReuseMilliseconds = 60 * 1000;

using Reading = LXCCOverviewFiguresSource::Reading;

// Holding the compared list keeps its buffer alive, so an equal address is the same list.
bool sameReading(const Reading &a, const Reading &b) {
    return a.records.constData() == b.records.constData() && a.records.size() == b.records.size() &&
           a.period == b.period && a.calendar.timeZone() == b.calendar.timeZone() &&
           std::llabs(a.now.msecsTo(b.now)) < kReuseMilliseconds;
}

platform::WorkQueue &countingQueue() {
    return platform::Runtime::current().queue(QStringLiteral("com.quolmar.brindlecove.overview-figures"),
                                              platform::WorkQueue::Kind::Serial);
}

} // namespace

// Owned by the source alone; queued tasks reach it only through a weak pointer.
struct LXCCOverviewFiguresSource::State {
    std::function<void()> delivered;
    // The current figures, their period, and what they were counted from while it is kept.
    std::optional<LXCCOverviewFigures> current;
    int currentPeriod = 0;
    std::optional<Reading> currentReading;
    std::optional<Reading> countingReading;

    void makeCurrent(LXCCOverviewFigures figures, Reading reading) {
        current = std::move(figures);
        currentPeriod = reading.period;
        currentReading = std::move(reading);
        countingReading.reset();
    }
};

LXCCOverviewFiguresSource::LXCCOverviewFiguresSource(Options options, std::function<void()> delivered)
    : options_(std::move(options)), state_(std::make_shared<State>()) {
    state_->delivered = std::move(delivered);
    if (!options_.countsInBackground)
        options_.countsInBackground = [](qsizetype count) { return count >= kBackgroundFromRecords; };
    if (!options_.runInBackground)
        options_.runInBackground = [](platform::Task task) { countingQueue().async(std::move(task)); };
}

LXCCOverviewFiguresSource::~LXCCOverviewFiguresSource() {
    // A count still running finds itself superseded; its figures find no one to deliver to.
    ++*newestTicket_;
}

void LXCCOverviewFiguresSource::update(const Reading &reading) {
    State &state = *state_;
    // A reading that matches the current figures ends any count still running: its reading is
    // forgotten, and the ticket moves on so that its figures are dropped when they arrive.
    if (state.currentReading && sameReading(*state.currentReading, reading)) {
        state.countingReading.reset();
        ++*newestTicket_;
        return;
    }
    // A count for this same reading is already on its way, and starting another would count the
    // records twice.
    if (state.countingReading && sameReading(*state.countingReading, reading))
        return;
    const quint64 ticket = ++*newestTicket_;
    if (!options_.countsInBackground(reading.records.size())) {
        state.makeCurrent(
            LXCCOverviewFiguresForRecords(reading.records, reading.period, reading.now, reading.calendar),
            reading);
        return;
    }
    state.countingReading = reading;
    // The task owns a copy of the reading, and with it the records, until it finishes.
    options_.runInBackground([reading, ticket, newest = newestTicket_, weakState = std::weak_ptr(state_)] {
        // A reading superseded while it waited in the queue is skipped without being counted.
        if (*newest != ticket)
            return;
        LXCCOverviewFigures figures =
            LXCCOverviewFiguresForRecords(reading.records, reading.period, reading.now, reading.calendar);
        platform::MainQueue::async([weakState, newest, ticket, figures = std::move(figures)] {
            // Every update that ends or replaces this count moves the ticket on.
            const std::shared_ptr<State> state = weakState.lock();
            if (!state || *newest != ticket)
                return;
            // A matching ticket means no update has come since, so countingReading is still the
            // reading this count began from.
            state->makeCurrent(figures, *state->countingReading);
            if (state->delivered)
                state->delivered();
        });
    });
}

std::optional<LXCCOverviewFigures> LXCCOverviewFiguresSource::figures(int period) const {
    if (!state_->current || state_->currentPeriod != period)
        return std::nullopt;
    return state_->current;
}

bool LXCCOverviewFiguresSource::isCounting() const {
    return state_->countingReading.has_value();
}

void LXCCOverviewFiguresSource::releaseRecords() {
    state_->currentReading.reset();
    // A count still running would keep its records again when it arrives.
    state_->countingReading.reset();
    ++*newestTicket_;
}
