// The Control Center over a history of 10,000 records of the program's own shape: from the
// tray action (the window made and the page shown) to the window's first paint, for every
// page, and from a keystroke in the history page's search to the list painted again.
//
//   controlcenter_bench            every page, then the search
//   controlcenter_bench PAGE...    only these pages
//
// Each page is measured twice in a process of its own: as the first window the process opens
// (what the first tray action costs: fonts, shadows and styles are made then) and once more
// after that window was closed and destroyed. For the overview the time until its figures,
// counted in the background, are painted follows in brackets; the processor time of the count
// itself is measured first.
//
// The caller provides the display (bench/launch.sh starts Xvfb).

#include "BenchHistory.h"
#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/history/LXCCHistoryControlCenterPage.h"
#include "controlcenter/history/LXCCHistoryPage.h"
#include "controlcenter/overview/LXCCOverviewFigures.h"
#include "controlcenter/overview/LXCCOverviewPage.h"
#include "kit/LXCCInputView.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/Runtime.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

constexpr int kRecords = 10000;

// Notes the first paint of any widget of one window after it was armed (and, when a condition
// is given, once the condition holds).
class PaintWatch : public QObject {
public:
    void arm(QWidget *window, std::function<bool()> ready = {}) {
        window_ = window;
        ready_ = std::move(ready);
        painted_ = false;
    }
    // Milliseconds on `clock` until the watched window painted; -1 after five seconds.
    qint64 wait(const QElapsedTimer &clock) {
        clock_ = &clock;
        while (!painted_ && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        clock_ = nullptr;
        return painted_ ? paintedAt_ : -1;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && window_ && !painted_ && clock_) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->window() == window_ && (!ready_ || ready_())) {
                painted_ = true;
                paintedAt_ = clock_->elapsed();
            }
        }
        return false;
    }

private:
    QWidget *window_ = nullptr;
    std::function<bool()> ready_;
    const QElapsedTimer *clock_ = nullptr;
    bool painted_ = false;
    qint64 paintedAt_ = -1;
};

} // namespace

int main(int argc, char *argv[]) {
    // Settings and files stay in a throwaway home.
    QTemporaryDir home;
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    QDir().mkpath(home.path() + QStringLiteral("/Brindlecove"));
    QFile history(home.path() + QStringLiteral("/Brindlecove/history.json"));
    if (!history.open(QIODevice::WriteOnly) || history.write(LXBenchHistoryFile(kRecords)) < 0)
        return 1;
    history.close();

    QApplication app(argc, argv);
    platform::Runtime runtime;
    platform::Defaults &defaults = platform::Defaults::standard();
    defaults.set(LXHistoryConfigurableEntriesMigrationDefaultsKey, true);
    defaults.set(LXHistoryRetentionPresetsMigrationDefaultsKey, true);
    defaults.set(LXHistoryRetentionDaysDefaultsKey, 0);
    defaults.set(LXHistoryMaxEntriesDefaultsKey, 0);
    // The load is over when the store announces it: after the records, it gives the parse's
    // free memory back, which would otherwise weigh on what is measured next.
    bool loaded = false;
    QObject loadListener;
    platform::NotificationCenter::defaultCenter().addObserver(
        LXHistoryStoreDidChangeNotification, {}, &loadListener,
        [&loaded](const platform::Notification &) { loaded = true; });
    LXHistoryStore::sharedStore().waitUntilLoaded();
    while (!loaded)
        QApplication::processEvents(QEventLoop::AllEvents, 5);

    PaintWatch watch;
    app.installEventFilter(&watch);
    const QStringList pages = QApplication::arguments().mid(1);
    if (!pages.isEmpty()) {
        for (const QString &page : pages) {
            std::printf("  %-14s", qPrintable(page));
            for (int opening = 0; opening < 2; ++opening) {
                QElapsedTimer clock;
                clock.start();
                auto controller = std::make_unique<LXControlCenterWindowController>(nullptr);
                watch.arm(controller->window());
                controller->showPage(page);
                const qint64 painted = watch.wait(clock);
                std::printf(" %5lld ms", painted);
                const auto *overview =
                    dynamic_cast<const LXCCOverviewPage *>(controller->pageObject(LXCCPageOverview));
                if (page == LXCCPageOverview && overview) {
                    qint64 filled = painted;
                    if (overview->figuresArePending()) {
                        watch.arm(controller->window(),
                                  [overview] { return !overview->figuresArePending(); });
                        filled = watch.wait(clock);
                    }
                    std::printf(" (%5lld ms)", filled);
                }
                controller.reset();
                QApplication::processEvents();
            }
            std::printf("\n");
        }
        return 0;
    }

    const QList<LXHistoryRecord> records = LXHistoryStore::sharedStore().records();
    std::printf("history: %lld records\n", qlonglong(records.size()));
    // Processor time of this thread, which the machine's other load does not stretch.
    const auto threadMilliseconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
    };
    std::printf("overview figures, processor time of one count (made in the background), least of three, "
                "week, month, all:");
    for (const int period : {LXCCOverviewPeriodWeek, LXCCOverviewPeriodMonth, LXCCOverviewPeriodAll}) {
        double least = 0;
        for (int run = 0; run < 3; ++run) {
            const double start = threadMilliseconds();
            LXCCOverviewFiguresForRecords(records, period, QDateTime::currentDateTime(),
                                          LXCCOverviewCalendar());
            const double spent = threadMilliseconds() - start;
            least = run == 0 ? spent : std::min(least, spent);
        }
        std::printf(" %.0f ms", least);
    }
    std::printf("\n");
    std::printf("Control Center, tray action to first paint, first window of the process and again:\n");
    std::fflush(stdout);
    for (const QString &page : LXCCPageIdentifiers()) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QApplication::applicationFilePath(), {page});
        child.waitForFinished(-1);
    }

    auto controller = std::make_unique<LXControlCenterWindowController>(nullptr);
    controller->showPage(LXCCPageHistory);
    QElapsedTimer settle;
    settle.start();
    watch.arm(controller->window());
    watch.wait(settle);
    QLineEdit *field = LXControlCenterHistoryPage(*controller)->searchInput()->activeField();
    QList<qint64> keystrokes;
    for (const QString &query : {QStringLiteral("第"), QStringLiteral("第3"), QStringLiteral("第3季"),
                                 QStringLiteral("第3"), QStringLiteral("第"), QString(), QStringLiteral("b"),
                                 QStringLiteral("bu"), QStringLiteral("bud"), QStringLiteral("budget")}) {
        QElapsedTimer clock;
        clock.start();
        watch.arm(controller->window());
        field->setText(query);
        keystrokes << watch.wait(clock);
        std::printf("  %s %lld\n", qPrintable(query), keystrokes.constLast());
    }
    std::sort(keystrokes.begin(), keystrokes.end());
    std::printf(
        "history search, keystroke to the list painted, %lld keystrokes: median %lld ms, max %lld ms\n",
        qlonglong(keystrokes.size()), keystrokes.at(keystrokes.size() / 2), keystrokes.constLast());
    return 0;
}
