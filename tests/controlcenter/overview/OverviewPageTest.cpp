/*
 * Tests for the control center's overview page, driven through a harness controller whose page
 * reads history, clock, bus state, animation permission, calendar and background counting from the
 * fixture's fields through Environment callbacks. A test sets those fields, then builds or shows
 * the page and inspects labels, metric columns, the rhythm chart, the readiness pill, the period
 * switch and the entrance and fade effects. generatedHistory provides a repeatable six-week
 * history, and the last test walks through a set of states, rendering each in light and dark and
 * saving PNGs when a folder is given.
 */
#include "OverviewRecords.h"

#include "controlcenter/ControlCenterTestSupport.h"
#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/layout/LXCCAdaptiveLayout.h"
#include "controlcenter/overview/LXCCOverviewPage.h"
#include "controlcenter/overview/LXCCOverviewRhythmView.h"
#include "controlcenter/overview/LXCCWrapLabel.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCHistoryFilterSegmentedControl.h"
#include "kit/LXCCLabel.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/AccessibilityBus.h"
#include "platform/NotificationCenter.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using overviewtest::at;
using overviewtest::characters;
using overviewtest::fixedNow;
using overviewtest::kZone;
using overviewtest::record;

// Six weeks of dictation up to the fixed clock, the same every run: a few records a day at
// varied hours into a handful of applications, busier this week than the last.
QList<LXHistoryRecord> generatedHistory(const QStringList &applications) {
    QList<LXHistoryRecord> records;
    // A fixed seed and a linear congruential step make the generated history identical on every
    // run; next(bound) takes the high bits modulo bound, giving 0 to bound - 1.
    quint32 seed = 12345;
    auto next = [&seed](int bound) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(bound));
    };
    for (int daysBack = 0; daysBack < 45; ++daysBack) {
        const QDate day = fixedNow().date().addDays(-daysBack);
        // The three latest days get six records each and older days one to four, which is what
        // makes this week busier than the last.
        const int perDay = daysBack < 3 ? 6 : 1 + next(4);
        for (int i = 0; i < perDay; ++i) {
            // Hours fall from 8 to 21, so on today's date some times land after the fixed clock
            // and are skipped below.
            const int hour = 8 + next(14);
            const QDateTime when = QDateTime(day, QTime(hour, next(60)), QTimeZone(kZone));
            if (when > fixedNow())
                continue;
            const int length = 20 + next(160);
            records.prepend(record(when, characters(length), length / 4.0, 1.5,
                                   applications[next(int(applications.size()))]));
        }
    }
    // Older days were prepended, so before this step the list runs from the oldest day to today.
    std::reverse(records.begin(), records.end()); // newest first, as the store gives them
    return records;
}

const QStringList kFewApplications = {QStringLiteral("微信"), QStringLiteral("Safari"),
                                      QStringLiteral("备忘录"), QStringLiteral("Brindlecove")};

// The overview of a controller that never shows on screen, reading the test's history, clock
// and permission.
class OverviewPageFixture : public testing::Test {
protected:
    void SetUp() override {
        previousLocale = QLocale();
        // The expected texts use Chinese wording and comma grouping, so the page is built under
        // zh_CN, and TearDown puts the previous default back.
        QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
        page = dynamic_cast<LXCCOverviewPage *>(harness.controller->pageObject(LXCCPageOverview));
        ASSERT_NE(page, nullptr);
        LXCCOverviewPage::Environment environment;
        // Each callback reads a fixture field when called, so a test changes records, now or the
        // flags and the next build or refresh sees the new value.
        environment.records = [this] { return records; };
        environment.now = [this] { return now; };
        environment.accessibilityBusEnabled = [this] { return busEnabled; };
        environment.animationsAllowed = [this] { return animations; };
        environment.calendar = [] { return LXCCOverviewCalendar(QTimeZone(kZone)); };
        environment.countsInBackground = [this](qsizetype) { return countsInBackground; };
        page->setEnvironment(std::move(environment));
    }

    // Builds the overview again and shows it, as a history change does.
    void TearDown() override { QLocale::setDefault(previousLocale); }

    QWidget *show() {
        harness.controller->refreshDynamicPage(LXCCPageOverview);
        harness.controller->reveal(LXCCPageOverview);
        // Returns the widget of the new build; widgets from the previous build may already be
        // scheduled for deletion.
        return view();
    }
    QWidget *view() const { return harness.controller->page(LXCCPageOverview); }
    template <typename View = QWidget> View *find(const QString &identifier) const {
        // Returns null when no subview has the identifier or it is not of type View.
        return qobject_cast<View *>(LXCCSubviewWithIdentifier(view(), identifier));
    }
    // Every label's text on the page, in widget order.
    QStringList texts() const {
        QStringList all;
        for (const QLabel *label : view()->findChildren<QLabel *>())
            all << label->text();
        return all;
    }
    QStringList columnTexts() const {
        QStringList all;
        for (const QWidget *column :
             find(QStringLiteral("overview-hero-metrics"))
                 ->findChildren<QWidget *>(QStringLiteral("overview-hero-metric-column"))) {
            all << qobject_cast<QLabel *>(
                       LXCCSubviewWithIdentifier(const_cast<QWidget *>(column),
                                                 QStringLiteral("overview-hero-metric-value")))
                       ->text();
        }
        return all;
    }

    QLocale previousLocale;
    cctest::RecordingTarget target;
    cctest::Harness harness{&target};
    LXCCOverviewPage *page = nullptr;
    QList<LXHistoryRecord> records;
    QDateTime now = fixedNow();
    // Defaults: bus on, animations off and counting inline, so a test only sets what it needs.
    bool busEnabled = true;
    bool animations = false;
    bool countsInBackground = false;
};

TEST_F(OverviewPageFixture, EmptyHistoryShowsWhereCountingStarts) {
    show();
    const QStringList shown = texts();
    for (const char *text : {"概览", "本周，Brindlecove 大约为你节省", "—", "完成一次语音输入后开始统计",
                             "本周表达节奏", "0字", "本周亮点", "再积累一些记录，就能看到同期变化",
                             "还没有形成最常使用的应用", "完成记录后会显示你的活跃节奏"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    // With no records, each metric column shows zero in its own unit.
    EXPECT_EQ(columnTexts(), (QStringList{"0字", "0次", "0分钟"}));
    auto *chart = find<LXCCOverviewRhythmView>(QStringLiteral("overview-rhythm-visual"));
    ASSERT_NE(chart, nullptr);
    // The chart keeps seven zero bars, one per weekday, rather than showing none.
    EXPECT_EQ(chart->values(), QList<quint64>(7, 0));
    // The readiness pill only appears when the bus is off.
    EXPECT_EQ(find(QStringLiteral("overview-readiness")), nullptr);
}

TEST_F(OverviewPageFixture, PeriodsSummariseTheirOwnRecords) {
    // Six records of 600 characters each: three this week on Dec 14 and 16, two more this month on
    // Dec 1 and 2, and one on Nov 3, so the week, month and all-time totals are 1800, 3000 and
    // 3600.
    records = {
        record(at(kZone, 2026, 12, 16, 9), characters(600), 60, 20, QStringLiteral("Safari")),
        record(at(kZone, 2026, 12, 14, 20), characters(600), 60, 20, QStringLiteral("微信")),
        record(at(kZone, 2026, 12, 14, 21), characters(600), 60, 20, QStringLiteral("微信")),
        record(at(kZone, 2026, 12, 2, 10), characters(600), 60, 20, QStringLiteral("Safari")),
        record(at(kZone, 2026, 12, 1, 10), characters(600), 60, 20, QStringLiteral("Safari")),
        record(at(kZone, 2026, 11, 3, 10), characters(600), 60, 20, QStringLiteral("Safari")),
    };
    const struct {
        int period;
        const char *hero, *estimate, *range, *rhythmTitle, *total, *comparison, *application, *rhythm;
        QStringList metrics;
    } cases[] = {
        {0,
         "本周，Brindlecove 大约为你节省",
         "32分钟",
         "合理范围约 26分钟 – 41分钟",
         "本周表达节奏",
         "1.8k字",
         "再积累一些记录，就能看到同期变化",
         "最常在 微信 中使用",
         "2个活跃日 · 晚间 18–24点最集中",
         {"1,800字", "3次", "3分钟"}},
        {1,
         "本月，Brindlecove 大约为你节省",
         "53分钟",
         "合理范围约 43分钟 – 1小时8分钟",
         "本月表达节奏",
         "3.0k字",
         "比同期多节省 400%",
         "最常在 Safari 中使用",
         "4个活跃日 · 上午 6–12点最集中",
         {"3,000字", "5次", "5分钟"}},
        {2,
         "累计，Brindlecove 大约为你节省",
         "1小时4分钟",
         "合理范围约 52分钟 – 1小时22分钟",
         "累计表达节奏",
         "3.6k字",
         "这些数据来自本机仍保留的成功记录",
         "最常在 Safari 中使用",
         "5个活跃日 · 上午 6–12点最集中",
         {"3,600字", "6次", "6分钟"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.period);
        // Changing the period rebuilds the page from the same records, so each case reads the
        // texts of its own build.
        page->overviewPeriodChanged(c.period);
        const QStringList shown = texts();
        for (const char *text :
             {c.hero, c.estimate, c.range, c.rhythmTitle, c.total, c.comparison, c.application, c.rhythm})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
        EXPECT_EQ(columnTexts(), c.metrics);
    }
}

TEST_F(OverviewPageFixture, AccessibilityBusOffShowsAPillThatOpensTheGuide) {
    busEnabled = false;
    show();
    auto *pill = find<LXCCActionView>(QStringLiteral("overview-readiness"));
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->title(), QStringLiteral("●  需要设置"));
    // Exact geometry of the pill; switchFrame below checks that removing it leaves the period
    // switch where it was.
    EXPECT_EQ(pill->geometry(), QRect(111, 29, 112, 31));
    EXPECT_EQ(pill->toolTip(), QStringLiteral("查看如何开启桌面的辅助功能总线"));
    EXPECT_EQ(pill->accessibleName(), QStringLiteral("需要开启 Brindlecove 辅助功能权限"));
    emit pill->triggered();
    // Triggering the pill asks the target to open the guide, which the recording target logs as
    // guide.
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("guide")});

    // Turned on: the next build has no pill, and nothing else moved.
    const QRect switchFrame = view()->findChild<LXCCHistoryFilterSegmentedControl *>()->geometry();
    busEnabled = true;
    show();
    EXPECT_EQ(find(QStringLiteral("overview-readiness")), nullptr);
    EXPECT_EQ(view()->findChild<LXCCHistoryFilterSegmentedControl *>()->geometry(), switchFrame);
}

// The program turning the bus on, from the guide or the settings page, takes the pill off the
// overview on screen at once; on another page, the next show reads the bus anyway.
TEST_F(OverviewPageFixture, TheBusTurnedOnTakesThePillOffTheOverviewOnScreen) {
    busEnabled = false;
    // showPage builds the page once; the notification alone must remove the pill, with no explicit
    // rebuild and without hiding the page.
    harness.controller->showPage(LXCCPageOverview);
    ASSERT_NE(find(QStringLiteral("overview-readiness")), nullptr);
    busEnabled = true;
    platform::NotificationCenter::defaultCenter().post(platform::AccessibilityBusDidEnableNotification);
    EXPECT_EQ(find(QStringLiteral("overview-readiness")), nullptr);
    EXPECT_FALSE(view()->isHidden());
}

TEST_F(OverviewPageFixture, PeriodSwitchRebuildsThePageAndKeepsItsChoice) {
    records = generatedHistory(kFewApplications);
    show();
    QPointer<QWidget> before = view();
    auto *periodSwitch = view()->findChild<LXCCHistoryFilterSegmentedControl *>();
    ASSERT_NE(periodSwitch, nullptr);
    EXPECT_EQ(periodSwitch->segmentLabels(), (QStringList{"本周", "本月", "累计"}));
    periodSwitch->setSelectedSegment(1);
    // Setting the segment does not notify the page; the emitted triggered signal is what makes it
    // read the choice and rebuild.
    emit periodSwitch->triggered();
    EXPECT_EQ(page->overviewPeriod(), 1);
    EXPECT_NE(view(), before.data());
    // The old page widget is removed through deferred deletion, so the QPointer only becomes null
    // after those events run.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull());
    // After the rebuild only the overview page is visible; every other registered page stays
    // hidden.
    for (const QString &identifier : harness.controller->registeredPageIdentifiers())
        EXPECT_EQ(harness.controller->page(identifier)->isHidden(), identifier != LXCCPageOverview)
            << identifier.toStdString();
    EXPECT_EQ(view()->findChild<LXCCHistoryFilterSegmentedControl *>()->selectedSegment(), 1);
    EXPECT_TRUE(texts().contains(QStringLiteral("本月表达节奏")));

    // Leaving and coming back keeps the period.
    harness.controller->showPage(LXCCPageModels);
    harness.controller->showPage(LXCCPageOverview);
    EXPECT_TRUE(texts().contains(QStringLiteral("本月亮点")));

    const struct {
        int segment;
        int stored;
    } cases[] = {{7, 2}, {-3, 0}, {2, 2}};
    for (const auto &c : cases) {
        page->overviewPeriodChanged(c.segment);
        EXPECT_EQ(page->overviewPeriod(), c.stored) << c.segment;
    }
}

TEST_F(OverviewPageFixture, AHistoryChangeWhileShownRebuildsTheNumbers) {
    harness.controller->showPage(LXCCPageOverview);
    EXPECT_EQ(columnTexts().value(1), QStringLiteral("0次"));
    records = {record(at(kZone, 2026, 12, 16, 9), characters(12))};
    platform::NotificationCenter::defaultCenter().post(LXHistoryStoreDidChangeNotification);
    // The rebuild after a store change does not happen inside post(), so the test waits for the
    // count column to change.
    EXPECT_TRUE(runUntil([&] { return columnTexts().value(1) == QStringLiteral("1次"); }));
    // Twelve characters in one record; its duration shows as 0 minutes.
    EXPECT_EQ(columnTexts(), (QStringList{"12字", "1次", "0分钟"}));
}

// A large history is counted away from the page's build: the page shows an empty history until
// the store has loaded and the count arrives, and after a change it keeps what it showed until
// the new count replaces it.
TEST_F(OverviewPageFixture, CountedInTheBackgroundThePageFillsInAfterTheStoreLoads) {
    countsInBackground = true;
    harness.controller->showPage(LXCCPageOverview);
    EXPECT_EQ(columnTexts(), (QStringList{"0字", "0次", "0分钟"}));
    EXPECT_TRUE(texts().contains(QStringLiteral("完成一次语音输入后开始统计")));

    records = {record(at(kZone, 2026, 12, 16, 9), characters(12))};
    platform::NotificationCenter::defaultCenter().post(
        LXHistoryStoreDidChangeNotification, {}, {{LXHistoryStoreChangeReasonKey, QStringLiteral("load")}});
    EXPECT_TRUE(runUntil([&] { return columnTexts().value(1) == QStringLiteral("1次"); }));
    EXPECT_FALSE(page->figuresArePending());
    EXPECT_EQ(columnTexts(), (QStringList{"12字", "1次", "0分钟"}));
    EXPECT_TRUE(texts().contains(QStringLiteral("1个活跃日 · 上午 6–12点最集中")));
    // Dec 16 2026 is a Wednesday, so a week starting on Monday puts its 12 characters in the third
    // slot.
    EXPECT_EQ(find<LXCCOverviewRhythmView>(QStringLiteral("overview-rhythm-visual"))->values(),
              (QList<quint64>{0, 0, 12, 0, 0, 0, 0}));

    records << record(at(kZone, 2026, 12, 15, 9), characters(30));
    show();
    // The rebuilt page keeps the previous figures while the new count runs, then shows 12 + 30 =
    // 42 characters over two records.
    EXPECT_TRUE(page->figuresArePending());
    EXPECT_EQ(columnTexts(), (QStringList{"12字", "1次", "0分钟"}));
    EXPECT_TRUE(runUntil([&] { return columnTexts().value(1) == QStringLiteral("2次"); }));
    EXPECT_EQ(columnTexts(), (QStringList{"42字", "2次", "0分钟"}));
}

TEST_F(OverviewPageFixture, EntranceSlidesTheHeroAndCardsUpWhenArrivingFromAnotherPage) {
    animations = true;
    harness.controller->showPage(LXCCPageModels);
    // The generation counter rises by one each time the overview is arrived at from another page.
    const quint64 generation = page->overviewAnimationGeneration();
    harness.controller->showPage(LXCCPageOverview);
    EXPECT_EQ(page->overviewAnimationGeneration(), generation + 1);
    QWidget *hero = find(QStringLiteral("overview-hero"));
    QWidget *row = find(QStringLiteral("overview-content-row"));
    // Both views start 6 px below their layout positions, hero at 0 and content row at 200, fully
    // transparent.
    EXPECT_EQ(hero->y(), 0 + 6);
    EXPECT_EQ(row->y(), 200 + 6);
    for (QWidget *view : {hero, row}) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->opacity(), 0);
    }
    // Both end where the layout put them, fully opaque; a history change meanwhile (another
    // page opening the shared store) may rebuild the page, so the views are looked up again.
    ASSERT_TRUE(runUntil([&] {
        const QWidget *current = find(QStringLiteral("overview-content-row"));
        // The animation ends with the row at its layout position and its opacity effect removed.
        return current && current->y() == 200 && !current->graphicsEffect();
    }));
    hero = find(QStringLiteral("overview-hero"));
    row = find(QStringLiteral("overview-content-row"));
    EXPECT_EQ(hero->y(), 0);
    EXPECT_EQ(row->y(), 200);
    EXPECT_EQ(hero->graphicsEffect(), nullptr);
    EXPECT_EQ(row->graphicsEffect(), nullptr);

    // Showing the overview while it is current plays nothing.
    harness.controller->showPage(LXCCPageOverview);
    // With the overview already current, showing it again starts no animation, so the hero stays
    // at 0.
    EXPECT_EQ(find(QStringLiteral("overview-hero"))->y(), 0);
}

TEST_F(OverviewPageFixture, WithoutAnimationsNothingMovesButTheGenerationCounts) {
    harness.controller->showPage(LXCCPageModels);
    const quint64 generation = page->overviewAnimationGeneration();
    harness.controller->showPage(LXCCPageOverview);
    page->overviewPeriodChanged(1);
    // The page arrival and the period change each add one to the generation, even though no
    // animation plays.
    EXPECT_EQ(page->overviewAnimationGeneration(), generation + 2);
    EXPECT_EQ(find(QStringLiteral("overview-hero"))->y(), 0);
    EXPECT_EQ(find(QStringLiteral("overview-document"))->graphicsEffect(), nullptr);
}

TEST_F(OverviewPageFixture, APeriodChangeFadesOnlyTheScrollingContent) {
    animations = true;
    show();
    page->overviewPeriodChanged(1);
    auto *effect =
        qobject_cast<QGraphicsOpacityEffect *>(find(QStringLiteral("overview-document"))->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->opacity(), 0);
    // Only the scrolling document fades on a period change; the period switch gets no effect and
    // the hero does not move.
    EXPECT_EQ(view()->findChild<LXCCHistoryFilterSegmentedControl *>()->graphicsEffect(), nullptr);
    EXPECT_EQ(find(QStringLiteral("overview-hero"))->y(), 0);
}

TEST_F(OverviewPageFixture, ALongApplicationNameIsCutInItsHighlight) {
    const QString longName =
        QStringLiteral("Extremely Long Application Name For A Professional Writing Suite Pro 2026");
    records = generatedHistory({longName});
    show();
    const auto labels = find(QStringLiteral("overview-highlights-card"))->findChildren<LXCCWrappingLabel *>();
    // The highlights card has three wrapping labels, and the second holds the application line.
    ASSERT_EQ(labels.size(), 3);
    const QStringList lines = labels[1]->displayedLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("最常在 Extremely")));
    // The name wraps onto a second line that ends with the ellipsis character U+2026.
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
}

// The window as the user sees it, painted into an image at twice the resolution.
QImage renderWindow(QWidget *window) {
    QImage image(window->size() * 2, QImage::Format_ARGB32_Premultiplied);
    // A device pixel ratio of 2 lets render() paint the window at its logical size into twice as
    // many pixels.
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    window->render(&image);
    return image;
}

// The page in its states, light and dark, at the smallest window and a large one; written as
// PNG to $BRINDLECOVE_RENDER_DIR when set.
TEST_F(OverviewPageFixture, RendersEveryStateLightAndDark) {
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    const QStringList manyApplications = {
        QStringLiteral("Extremely Long Application Name For A Professional Writing Suite Pro 2026"),
        QStringLiteral("微信"),
        QStringLiteral("Safari"),
        QStringLiteral("备忘录"),
        QStringLiteral("邮件"),
        QStringLiteral("Visual Studio Code"),
        QStringLiteral("飞书"),
        QStringLiteral("Obsidian"),
        QStringLiteral("Brindlecove")};
    const struct {
        const char *name;
        QList<LXHistoryRecord> history;
        int period;
        bool busEnabled;
        QSize size;
    } states[] = {
        {"empty", {}, 0, false, {980, 620}},
        {"week", generatedHistory(kFewApplications), 0, true, {980, 620}},
        {"month", generatedHistory(kFewApplications), 1, true, {980, 620}},
        {"all-time", generatedHistory(kFewApplications), 2, true, {980, 620}},
        {"many-apps",
         generatedHistory({manyApplications.first()}) + generatedHistory(manyApplications),
         1,
         false,
         {980, 620}},
        {"month-large", generatedHistory(kFewApplications), 1, true, {1440, 900}},
        {"week-1500", generatedHistory(kFewApplications), 0, true, {1500, 940}},
        {"week-1680", generatedHistory(kFewApplications), 0, true, {1680, 1050}},
        {"empty-1680", {}, 0, false, {1680, 1050}},
    };
    // The appearance mode is saved and restored after the loop, so later tests see the mode they
    // started with.
    const platform::AppearanceMode previousAppearance = platform::applicationAppearance();
    LXCCWindow *window = harness.controller->window();
    for (const auto &state : states) {
        records = state.history;
        busEnabled = state.busEnabled;
        // Records and bus state are set first, because changing the period rebuilds the page from
        // the environment.
        page->overviewPeriodChanged(state.period);
        window->resize(state.size);
        // Resizing alone does not lay the pages out again; this call applies the new size before
        // rendering.
        harness.controller->layoutControlCenterForCurrentSize();
        for (const bool dark : {false, true}) {
            LXCCSetAppearanceMode(dark ? platform::AppearanceMode::Dark : platform::AppearanceMode::Light);
            const QImage image = renderWindow(window);
            ASSERT_FALSE(image.isNull());
            if (!folder.isEmpty()) {
                ASSERT_TRUE(image.save(QDir(folder).filePath(
                    QStringLiteral("controlcenter-overview-%1-%2.png")
                        .arg(QString::fromUtf8(state.name),
                             dark ? QStringLiteral("dark") : QStringLiteral("light")))));
            }
        }
    }
    LXCCSetAppearanceMode(previousAppearance);
}

} // namespace
