/*
 * Builds the overview page from fixed frames: a title with an optional setup pill and a period
 * switch, then a scrolling document holding the hero card and a row with the rhythm and highlights
 * cards. buildPage reads one clock time, one calendar and one record list and hands them to the
 * figures source. It keeps the labels and the chart in m_views, which showFigures fills at once
 * and again whenever a background count delivers. Changing the period refreshes the page through
 * the controller and fades the document in, while entering from another page slides and fades the
 * hero and the row. A shared generation counter lets a newer animation call stop entrance steps
 * that are still pending.
 */
#include "controlcenter/overview/LXCCOverviewPage.h"

#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/layout/LXCCAdaptiveLayout.h"
#include "controlcenter/overview/LXCCControlCenterPreview.h"
#include "controlcenter/overview/LXCCOverviewFigures.h"
#include "controlcenter/overview/LXCCOverviewFormat.h"
#include "controlcenter/overview/LXCCOverviewHeroViews.h"
#include "controlcenter/overview/LXCCOverviewRhythmView.h"
#include "controlcenter/overview/LXCCOverviewStatistics.h"
#include "controlcenter/overview/LXCCWrapLabel.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCHistoryFilterSegmentedControl.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCScrollView.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/AccessibilityBus.h"
#include "platform/MotionPreference.h"
#include "platform/UiFont.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// These object names are what animateOverviewPage looks up with LXCCSubviewWithIdentifier, so
// renaming a view here changes what the animations find.
const QString kReadinessIdentifier = QStringLiteral("overview-readiness");
const QString kDocumentIdentifier = QStringLiteral("overview-document");
const QString kHeroIdentifier = QStringLiteral("overview-hero");
const QString kContentRowIdentifier = QStringLiteral("overview-content-row");

constexpr int kPeriodFadeMilliseconds = 160;
constexpr int kEntranceMilliseconds = 240;
constexpr int kEntranceStaggerMilliseconds = 45;
// The number of points by which an entering view starts below its final place.
constexpr double kEntranceOffset = 6;

LXCCColor clear() {
    return LXCCColor::fixed(Qt::transparent);
}

// Sets the object name and returns the same pointer, so a view can be created and named in one
// expression.
template <typename View> View *named(View *view, const QString &identifier) {
    view->setObjectName(identifier);
    return view;
}

// A transparent container placed at the frame and named for lookup.
LXCCFlippedView *clearView(QWidget *parent, const QRectF &frame, const QString &identifier) {
    auto *view = named(new LXCCFlippedView(parent), identifier);
    LXCCSetFrame(view, frame);
    LXCCLayer(view, clear(), 0, LXCCColor(), 0);
    return view;
}

// The ease-out curve of the platform's animations: a cubic Bézier through (0.58, 1).
QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// The widget's opacity, through an effect that exists only while it is below 1 (an effect
// left in place would keep the subtree from painting straight to the window).
void setViewAlpha(QWidget *view, double alpha) {
    // At full opacity the effect is removed entirely; QWidget::setGraphicsEffect deletes the
    // effect it replaces.
    if (alpha >= 1) {
        view->setGraphicsEffect(nullptr);
        return;
    }
    // Reuses an opacity effect that is already installed, so each animation step changes one
    // effect instead of creating a new one per frame.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

// Runs `step` (0 to 1, eased) over the duration; the animation belongs to the view.
void animate(QWidget *view, int milliseconds, std::function<void(double)> step) {
    // The animation is parented to the view, so it goes away with the view, and DeleteWhenStopped
    // frees it once it finishes.
    auto *animation = new QVariantAnimation(view);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(easeOut());
    // With the view as context object, the step is disconnected if the view is destroyed
    // mid-animation.
    QObject::connect(animation, &QVariantAnimation::valueChanged, view,
                     [step](const QVariant &value) { step(value.toDouble()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The labels that addHero leaves empty for showFigures to fill.
struct HeroViews {
    LXCCTextLabel *estimate = nullptr;
    LXCCTextLabel *range = nullptr;
    QList<QLabel *> metricValues;
};

// The hero with its texts and metric values left for the figures.
HeroViews addHero(LXControlCenterWindowController &controller, QWidget *document, const QString &periodName) {
    // The controller creates the hero and it is then moved into the document at x 30; `bounds` is
    // the hero's own origin-zero space, in which its children are placed.
    LXCCRoundedView *hero =
        controller.roundedViewWithFrame(QRectF(30, 0, 696, 184), clear(), 18, LXCCColor());
    named(hero, kHeroIdentifier)->setParent(document);
    const QRectF bounds(0, 0, 696, 184);

    auto *background =
        named(new LXCCOverviewHeroBackgroundView(hero), QStringLiteral("overview-hero-background"));
    LXCCSetFrame(background, bounds);

    HeroViews views;
    LXCCAddLabel(hero, QStringLiteral("%1，Brindlecove 大约为你节省").arg(periodName),
                 QRectF(24, 25, 360, 18), 12.5, QFont::Medium, LXCCAccentText());
    views.estimate =
        LXCCAddLabel(hero, QString(), QRectF(24, 51, 350, 42), 30, QFont::DemiBold, LXCCCardTitleText());
    views.range =
        LXCCAddLabel(hero, QString(), QRectF(24, 98, 350, 17), 11.5, QFont::Normal, LXCCSecondaryText());

    auto *wave = named(new LXCCOverviewWaveformView(hero), QStringLiteral("overview-hero-wave"));
    // The waveform takes the frame of the smallest halo, so it sits inside all three.
    LXCCSetFrame(wave, LXCCOverviewHeroHaloRect(bounds, 2));

    // The band runs from 16 to 680, 16 points in from each side of the 696-wide hero, and ends at
    // 172, 12 points above the hero's bottom.
    const QRectF bandFrame(16, 139, 664, 33);
    LXCCRoundedView *band = controller.roundedViewWithFrame(bandFrame, LXCCOverviewMetricBandColor(), 10,
                                                            LXCCAccent().withAlpha(0.08));
    named(band, QStringLiteral("overview-hero-metrics"))->setParent(hero);

    const QString titles[] = {QStringLiteral("完成文字"), QStringLiteral("完成表达"),
                              QStringLiteral("口述时长")};
    // Three columns, one per title; showFigures lays each column out again after it sets that
    // column's value.
    for (int i = 0; i < 3; ++i) {
        LXCCFlippedView *column =
            clearView(band, LXCCOverviewMetricColumnFrame(i, bandFrame.width(), bandFrame.height()),
                      QStringLiteral("overview-hero-metric-column"));
        views.metricValues << named(LXCCAddLabel(column, QString(), QRectF(0, 7.5, 1, 18), 12.5,
                                                 QFont::DemiBold, LXCCCardTitleText()),
                                    QStringLiteral("overview-hero-metric-value"));
        named(
            LXCCAddLabel(column, titles[i], QRectF(0, 9.5, 1, 16), 10.5, QFont::Normal, LXCCSecondaryText()),
            QStringLiteral("overview-hero-metric-title"));
    }
    return views;
}

struct RhythmViews {
    LXCCTextLabel *total = nullptr;
    LXCCOverviewRhythmView *chart = nullptr;
};

// The rhythm card with its total and chart left for the figures.
RhythmViews addRhythmCard(LXControlCenterWindowController &controller, QWidget *row,
                          const QString &periodName) {
    // The rhythm card, 430 wide, and the highlights card, 250 wide at x 446, leave a 16-point gap
    // and together fill the row's 696 points.
    LXCCRoundedView *card = controller.card(QRectF(0, 0, 430, 210));
    named(card, QStringLiteral("overview-rhythm-card"))->setParent(row);
    LXCCAddLabel(card, QStringLiteral("%1表达节奏").arg(periodName), QRectF(20, 17, 230, 18), 13.5,
                 QFont::Medium, LXCCCardTitleText());
    RhythmViews views;
    views.total =
        LXCCAddLabel(card, QString(), QRectF(278, 17, 132, 18), 11.5, QFont::Medium, LXCCSecondaryText());
    // The total's frame ends at 410, matching the title's 20-point inset on the other side, and
    // its text hugs that edge.
    views.total->setAlignment(Qt::AlignRight | Qt::AlignTop);
    named(views.total, QStringLiteral("overview-rhythm-total"));

    views.chart = named(new LXCCOverviewRhythmView(card), QStringLiteral("overview-rhythm-visual"));
    LXCCSetFrame(views.chart, QRectF(20, 47, 390, 142));
    return views;
}

// The highlights card with its three texts left for the figures.
QList<QLabel *> addHighlightsCard(LXControlCenterWindowController &controller, QWidget *row,
                                  const QString &periodName) {
    LXCCRoundedView *card = controller.card(QRectF(446, 0, 250, 210));
    named(card, QStringLiteral("overview-highlights-card"))->setParent(row);
    LXCCAddLabel(card, QStringLiteral("%1亮点").arg(periodName), QRectF(18, 17, 180, 18), 13.5, QFont::Medium,
                 LXCCCardTitleText());
    QList<QLabel *> texts;
    for (int i = 0; i < 3; ++i) {
        // The rows start at y 52, 101 and 150, and their accent bars grow stronger from alpha 0.34
        // to 0.51 to 0.68.
        const double y = 52 + 49 * i;
        // Named for the layout, which spreads the rows over a taller card.
        named(controller.roundedViewWithFrame(QRectF(18, y + 2, 4, 31),
                                              LXCCAccent().withAlpha(0.34 + 0.17 * i), 2, LXCCColor()),
              QStringLiteral("overview-highlight-bar"))
            ->setParent(card);
        LXCCWrappingLabel *text =
            named(LXCCWrapLabel(QString(), 11.5, QFont::Medium, LXCCPrimaryText(), QRectF(32, y, 198, 38)),
                  QStringLiteral("overview-highlight-text"));
        // Two lines of 11.5-point text fill the 38-point frame.
        text->setMaximumNumberOfLines(2);
        text->setParent(card);
        texts << text;
        // Above the row; the layout shows it once the rows stand apart in a taller card.
        QWidget *separator = named(controller.lineWithFrame(QRectF(18, y - 5.5, 214, 0.5)),
                                   QStringLiteral("overview-highlight-separator"));
        separator->setParent(card);
        separator->hide();
    }
    return texts;
}

// The comparison, the application used most and the rhythm of the days.
QStringList highlightTexts(const LXCCOverviewFigures &figures) {
    const LXCCOverviewSummary &summary = figures.summary;
    // The three texts follow the order of the highlight labels; the second falls back to a prompt
    // when the summary has no top app (LXCCOverviewNothingYet), and the third when nothing was
    // counted.
    return {figures.comparison,
            summary.topApp == LXCCOverviewNothingYet ? QStringLiteral("还没有形成最常使用的应用")
                                                     : QStringLiteral("最常在 %1 中使用").arg(summary.topApp),
            summary.count > 0 ? QStringLiteral("%1个活跃日 · %2最集中")
                                    .arg(LXCCOverviewIntegerDisplay(summary.activeDays), summary.peakTime)
                              : QStringLiteral("完成记录后会显示你的活跃节奏")};
}

} // namespace

LXCCOverviewPage::LXCCOverviewPage(LXControlCenterWindowController &controller, Environment environment)
    : LXControlCenterPage(controller) {
    setEnvironment(std::move(environment));
}

void LXCCOverviewPage::setEnvironment(Environment environment) {
    // Each missing hook is filled with its live default, so a caller may supply any subset of
    // them.
    m_environment = std::move(environment);
    if (!m_environment.records)
        m_environment.records = [] { return LXHistoryStore::sharedStore().records(); };
    if (!m_environment.now)
        m_environment.now = [] { return QDateTime::currentDateTime(); };
    if (!m_environment.accessibilityBusEnabled)
        m_environment.accessibilityBusEnabled = [] {
            return platform::AccessibilityBus::shared().isEnabled();
        };
    if (!m_environment.animationsAllowed)
        m_environment.animationsAllowed = [] {
            // Animations are off in the control-center preview and when the desktop asks for
            // reduced motion.
            return !LXCCIsControlCenterPreview() && !platform::desktopPrefersReducedMotion();
        };
    if (!m_environment.calendar)
        m_environment.calendar = [] { return LXCCOverviewCalendar(); };
    // Creating a new source destroys the previous one, whose destructor moves its ticket on, so a
    // count it still had running never delivers.
    LXCCOverviewFiguresSource::Options figureOptions;
    figureOptions.countsInBackground = m_environment.countsInBackground;
    // In the preview, every history is counted at once unless the environment decides otherwise.
    if (!figureOptions.countsInBackground && LXCCIsControlCenterPreview())
        figureOptions.countsInBackground = [](qsizetype) { return false; };
    // The callback captures `this`; the source is owned by m_figures and its queued deliveries
    // reach it only through a weak pointer, so no delivery runs after the page's source is gone.
    m_figures = std::make_unique<LXCCOverviewFiguresSource>(std::move(figureOptions), [this] {
        // Delivered figures are shown only when they are for the period selected now.
        if (const std::optional<LXCCOverviewFigures> figures = m_figures->figures(m_period))
            showFigures(*figures);
    });
}

QWidget *LXCCOverviewPage::buildPage() {
    LXControlCenterWindowController &owner = controller();
    LXCCFlippedView *page = owner.basePageTitle(QStringLiteral("概览"), QString(), false);

    // The bus is checked only when the page is built, so the pill reflects the state at build
    // time.
    if (!m_environment.accessibilityBusEnabled()) {
        // The guide first: it says what the bus is for before the user turns it on.
        LXCCActionView *pill = owner.buttonWithTitle(QStringLiteral("●  需要设置"), QRectF(111, 29, 112, 31),
                                                     false, [&owner] { owner.showAccessibilityGuide(); });
        named(pill, kReadinessIdentifier);
        pill->setFontSize(11.5);
        pill->setRadius(15.5);
        pill->setFillColor(LXCCOrange().withAlpha(0.10));
        pill->setBorderColor(LXCCOrange().withAlpha(0.22));
        pill->setTextColor(LXCCOrangeText());
        pill->setInteractionColor(LXCCOrange());
        pill->setShowsInteractionBorder(false);
        pill->setToolTip(QStringLiteral("查看如何开启桌面的辅助功能总线"));
        pill->setAccessibleName(QStringLiteral("需要开启 Brindlecove 辅助功能权限"));
        pill->setParent(page);
    }

    auto *periodSwitch = new LXCCHistoryFilterSegmentedControl(page);
    LXCCSetFrame(periodSwitch, QRectF(549, 29, 177, 31));
    periodSwitch->setSegmentLabels({QStringLiteral("本周"), QStringLiteral("本月"), QStringLiteral("累计")});
    // The segment index is the period itself: 0 for this week, 1 for this month and 2 for the
    // whole history, the same range overviewPeriodChanged clamps to.
    periodSwitch->setSelectedSegment(m_period);
    periodSwitch->setFont(platform::uiFont(11.5, QFont::Medium));
    periodSwitch->setToolTip(QStringLiteral("切换概览统计周期"));
    periodSwitch->setAccessibleName(QStringLiteral("概览统计周期"));
    // The switch is the connection's context, so the handler goes away with the switch.
    QObject::connect(periodSwitch, &LXCCControl::triggered, periodSwitch,
                     [this, periodSwitch] { overviewPeriodChanged(periodSwitch->selectedSegment()); });

    // One clock reading and one list of records for every number of the page.
    const QDateTime now = m_environment.now();
    const LXCCOverviewCalendar calendar = m_environment.calendar();
    // When the same record list, period and zone were counted less than a minute ago, nothing is
    // counted again; a large history starts a background count and leaves the last figures in
    // place.
    m_figures->update({m_environment.records(), m_period, now, calendar});
    const QString periodName = LXCCOverviewPeriodName(m_period);

    auto *scrollView = new LXCCScrollView(page);
    LXCCSetFrame(scrollView, QRectF(0, 83, 756, 531));
    LXCCApplyStandardScrollBehavior(scrollView, false);
    auto *document = named(new LXCCFlippedView, kDocumentIdentifier);
    // 426 is the row's bottom at 410 plus a 16-point margin.
    LXCCSetFrame(document, QRectF(0, 0, 756, 426));
    LXCCLayer(document, clear(), 0, LXCCColor(), 0);
    scrollView->setDocumentView(document);

    const HeroViews hero = addHero(owner, document, periodName);

    // The cards' shadows are painted by the row, which does not clip its own layer.
    LXCCFlippedView *row = clearView(document, QRectF(30, 200, 696, 210), kContentRowIdentifier);
    LXCCViewLayer::ensure(row)->masksToBounds = false;
    const RhythmViews rhythm = addRhythmCard(owner, row, periodName);
    const QList<QLabel *> highlights = addHighlightsCard(owner, row, periodName);

    // Keeps the views that showFigures writes to, so a later delivery reaches the labels of the
    // page built last.
    m_views = {hero.estimate, hero.range,   {hero.metricValues.cbegin(), hero.metricValues.cend()},
               rhythm.total,  rhythm.chart, {highlights.cbegin(), highlights.cend()}};
    // Until the first count arrives, the page is that of an empty history.
    showFigures(
        m_figures->figures(m_period).value_or(LXCCOverviewFiguresForRecords({}, m_period, now, calendar)));
    return page;
}

void LXCCOverviewPage::showFigures(const LXCCOverviewFigures &figures) {
    const LXCCOverviewSummary &summary = figures.summary;
    // With no counted records, the estimate shows a dash and the range shows a prompt instead of
    // zero durations.
    const bool counted = summary.count > 0;
    if (m_views.estimate)
        m_views.estimate->setText(counted ? LXCCOverviewDurationDisplay(summary.savedCentral)
                                          : QStringLiteral("—"));
    if (m_views.range)
        m_views.range->setText(counted ? QStringLiteral("合理范围约 %1 – %2")
                                             .arg(LXCCOverviewDurationDisplay(summary.savedLower),
                                                  LXCCOverviewDurationDisplay(summary.savedUpper))
                                       : QStringLiteral("完成一次语音输入后开始统计"));

    // The values follow the column titles: characters, count and recording time.
    const QString values[] = {QStringLiteral("%1字").arg(LXCCOverviewIntegerDisplay(summary.characters)),
                              QStringLiteral("%1次").arg(LXCCOverviewIntegerDisplay(summary.count)),
                              LXCCOverviewDurationDisplay(summary.recordingSeconds)};
    // At most three values are written, one for each metric column.
    for (qsizetype i = 0; i < m_views.metricValues.size() && i < 3; ++i) {
        if (QLabel *value = m_views.metricValues[i]) {
            value->setText(values[i]);
            // The value sits in its column with the column's title.
            LXCCLayoutOverviewMetricColumn(value->parentWidget());
        }
    }

    if (m_views.rhythmTotal) {
        // The trend buckets are summed as doubles for the compact display: buckets that total
        // 12,345 show as "1.2万".
        double total = 0;
        for (const quint64 value : figures.trend.values)
            total += double(value);
        m_views.rhythmTotal->setText(QStringLiteral("%1字").arg(LXCCOverviewCompactIntegerDisplay(total)));
    }
    if (m_views.chart) {
        m_views.chart->setValues(figures.trend.values);
        m_views.chart->setLabels(figures.trend.labels);
        m_views.chart->setAxisLabels(figures.trend.axisLabels);
    }

    const QStringList highlights = highlightTexts(figures);
    for (qsizetype i = 0; i < m_views.highlights.size() && i < highlights.size(); ++i)
        if (m_views.highlights[i])
            m_views.highlights[i]->setText(highlights[i]);
}

void LXCCOverviewPage::pageDidEnterFromAnotherPage() {
    // The entrance slide without the period fade.
    animateOverviewPage(controller().page(LXCCPageOverview), false);
}

void LXCCOverviewPage::windowWillClose() {
    // The figures source drops its hold on the history's records while the window is closed, and
    // the figures on screen stay.
    m_figures->releaseRecords();
}

void LXCCOverviewPage::overviewPeriodChanged(int segment) {
    // An out-of-range segment still maps to a period: -1 gives 0 and 5 gives 2. m_period changes
    // before the refresh, so anything rebuilt reads the new period.
    m_period = std::clamp(segment, 0, 2);
    controller().refreshDynamicPage(LXCCPageOverview);
    controller().reveal(LXCCPageOverview);
    // The page is looked up again after the refresh, so the fade applies to the page the
    // controller now holds.
    animateOverviewPage(controller().page(LXCCPageOverview), true);
}

void LXCCOverviewPage::animateOverviewPage(QWidget *page, bool periodTransition) {
    // Bumping the generation first makes every entrance step scheduled by an earlier call see that
    // it is outdated, even when this call returns without animating.
    const quint64 generation = ++*m_animationGeneration;
    if (!page || page->isHidden() || !m_environment.animationsAllowed())
        return;

    if (periodTransition) {
        // Only the scrolling content fades; the title, the pill and the switch stay.
        QWidget *document = LXCCSubviewWithIdentifier(page, kDocumentIdentifier);
        if (!document)
            return;
        // The document starts fully transparent; the last step, at t = 1, removes the opacity
        // effect again.
        setViewAlpha(document, 0);
        // A guarded pointer lets the steps stop quietly if the document is destroyed during the
        // fade.
        animate(document, kPeriodFadeMilliseconds, [document = QPointer<QWidget>(document)](double t) {
            if (document)
                setViewAlpha(document, t);
        });
        return;
    }

    QList<QPointer<QWidget>> views;
    QList<QRectF> finalFrames;
    // The hero enters first and the content row second.
    for (const QString &identifier : {kHeroIdentifier, kContentRowIdentifier}) {
        QWidget *view = LXCCSubviewWithIdentifier(page, identifier);
        if (!view)
            continue;
        views.append(view);
        finalFrames.append(view->geometry());
        // Each view is moved down and made transparent at once, before its delayed start, so it
        // never shows in its final place before sliding in.
        view->move(view->x(), view->y() + int(kEntranceOffset));
        setViewAlpha(view, 0);
    }
    const QPointer<QWidget> guardedPage(page);
    for (qsizetype i = 0; i < views.size(); ++i) {
        const QPointer<QWidget> view = views[i];
        const QRectF finalFrame = finalFrames[i];
        // The hero starts at 0 ms and the row 45 ms later; with the view as context, a pending
        // start is cancelled if the view is destroyed.
        QTimer::singleShot(int(i) * kEntranceStaggerMilliseconds, view,
                           [counter = m_animationGeneration, view, finalFrame, guardedPage, generation] {
                               // The start is skipped when the view or the page is gone, when the
                               // page is hidden, or when a newer call has moved the generation on.
                               if (!view || !guardedPage || generation != *counter || guardedPage->isHidden())
                                   return;
                               // Only y is interpolated, from 6 points below to the final frame:
                               // at an eased t of 0.5 the view sits 3 points below its place.
                               const QRectF startFrame = finalFrame.translated(0, kEntranceOffset);
                               animate(view, kEntranceMilliseconds, [view, startFrame, finalFrame](double t) {
                                   if (!view)
                                       return;
                                   LXCCSetFrame(view,
                                                QRectF(finalFrame.x(),
                                                       startFrame.y() + (finalFrame.y() - startFrame.y()) * t,
                                                       finalFrame.width(), finalFrame.height()));
                                   setViewAlpha(view, t);
                               });
                           });
    }
}

std::unique_ptr<LXControlCenterPage> LXMakeOverviewPage(LXControlCenterWindowController &controller) {
    // No environment is passed, so setEnvironment fills every hook with its default.
    return std::make_unique<LXCCOverviewPage>(controller);
}
