/*
 * Drives the polish-comparison section at the end of the settings page through ComparingTarget.
 * That target records each transcript it is asked to polish and keeps the completion until the
 * test calls it. Widgets are found by their visible text: find scans the page's document view
 * afresh on each call and returns the first child of the requested type whose label text, button
 * title or text-area placeholder matches. The tests check the section's fixed layout and how it
 * grows when a module is added. They also check that a run in flight holds off the activation
 * refresh while its answer still reaches the rebuilt card, how the wheel behaves over a closed
 * style select, the message shown without comparison actions, and rendering in light and dark.
 */
#include "FeaturesTestSupport.h"

#include "controlcenter/comparison/LXCCPolishComparisonStyles.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCResizableTextAreaView.h"
#include "kit/LXCCScrollView.h"
#include "kit/LXCCSelectView.h"
#include "kit/LXCCWheelGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>

namespace {

using namespace featurestest;

// The settings page's application, also answering the polish comparisons: each run waits
// for the test to answer it.
class ComparingTarget : public SettingsTarget, public LXControlCenterComparisonActions {
public:
    // Accepts transcription requests and drops their completion, so no transcript from audio ever
    // arrives in these tests.
    void transcribePolishComparisonAudioURL(const QString &,
                                            LXPolishComparisonTranscriptCompletion) override {}
    // Records the transcript and keeps the completion without calling it, so the run stays in
    // flight until the test invokes the stored completion; the other arguments are ignored.
    void runPolishComparisonWithTranscript(const QString &transcript, const QString &, const QString &,
                                           const QString &, double,
                                           LXPolishComparisonCompletion completion) override {
        polished << transcript;
        completions.push_back(std::move(completion));
    }
    // Recognition comparisons are ignored and their completion is never called.
    void runRecognitionComparisonWithProvider(const QString &, const QString &,
                                              LXRecognitionComparisonProgress,
                                              LXRecognitionComparisonCompletion) override {}

    // Index-aligned with completions: one entry per polish run started, in request order.
    QStringList polished;
    std::vector<LXPolishComparisonCompletion> completions;
};

class PolishComparisonSection : public FeaturesFixture {
protected:
    // Returns nullptr when nothing matches. The search runs on every call, so after rebuild() it
    // sees the widgets the page holds at that moment, not earlier pointers.
    template <typename View> View *find(const QString &text) const {
        for (View *view : page().documentView()->findChildren<View *>())
            if (text == textOf(view))
                return view;
        return nullptr;
    }
    // Overloads picked by View inside find: labels match on text, action views on title, and text
    // areas on their placeholder. A View type with no overload here cannot be used with find.
    static QString textOf(const LXCCTextLabel *label) { return label->text(); }
    static QString textOf(const LXCCActionView *button) { return button->title(); }
    static QString textOf(const LXCCResizableTextAreaView *area) { return area->placeholder(); }

    // What the user types into the transcript area.
    void type(const QString &text) const { transcriptArea()->textView()->setPlainText(text); }

    // Identified by its placeholder, which stays the same whatever text has been typed into it.
    LXCCResizableTextAreaView *transcriptArea() const {
        return find<LXCCResizableTextAreaView>(
            QStringLiteral("录音或上传音频后显示原始转写；也可以直接在这里输入文字"));
    }
    // Every module card has a title label with this prefix, so the number of such labels is the
    // number of modules.
    QList<LXCCTextLabel *> moduleTitles() const {
        QList<LXCCTextLabel *> titles;
        for (LXCCTextLabel *label : page().documentView()->findChildren<LXCCTextLabel *>())
            if (label->text().startsWith(QStringLiteral("润色模块 ")))
                titles << label;
        return titles;
    }

    // Handed to make() by tests that need comparison actions; make() with no argument uses the
    // fixture's plain SettingsTarget, which lacks them.
    ComparingTarget comparing;
};

TEST_F(PolishComparisonSection, TheCardsEndThePageAndKeepTheirStateAcrossRebuilds) {
    make(&comparing);
    LXCCTextLabel *heading = find<LXCCTextLabel>(QStringLiteral("润色对比测试（临时）"));
    ASSERT_TRUE(heading);
    // Worked layout: the card starts at y 2096 and is 272 tall; the add button sits at 2820 and is
    // 56 tall, ending at 2876; the document height is 2892, leaving 16 below the button.
    EXPECT_EQ(heading->y(), 2070);
    ASSERT_TRUE(transcriptArea());
    EXPECT_EQ(transcriptArea()->parentWidget()->geometry(), QRect(30, 2096, 696, 272));
    EXPECT_EQ(moduleTitles().size(), 1);
    LXCCActionView *add = find<LXCCActionView>(QStringLiteral("＋ 添加润色模块"));
    ASSERT_TRUE(add);
    EXPECT_EQ(add->geometry(), QRect(30, 2820, 696, 56));
    EXPECT_EQ(page().documentView()->height(), 2892);

    // Typed before a module is added, so the test can show the text survives the relayout that
    // adding causes.
    type(QStringLiteral("明天上午十点开会"));
    kittest::click(add, QPointF(100, 20));
    // Lets the layout and scroll caused by the click settle before anything is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(moduleTitles().size(), 2);
    // Each extra module adds 428, so two modules give 3320.
    EXPECT_EQ(page().documentView()->height(), 2892 + 428);
    QScrollBar *bar = page().scrollView()->verticalScrollBar();
    // After adding, the page scrolls to its end, which brings the new card into view.
    EXPECT_EQ(bar->value(), bar->maximum());
    ASSERT_TRUE(transcriptArea());
    EXPECT_EQ(transcriptArea()->text(), QStringLiteral("明天上午十点开会"));

    // A run in flight holds off the rebuild on activation; its answer reaches the rebuilt card.
    kittest::click(find<LXCCActionView>(QStringLiteral("全部润色")), QPointF(20, 10));
    // One completion per module, because the all-modules button starts a run for each of the two.
    ASSERT_EQ(comparing.completions.size(), 2u);
    EXPECT_EQ(comparing.polished.value(0), QStringLiteral("明天上午十点开会"));
    EXPECT_TRUE(page().interruptsActivationRefresh());
    // Rebuilt while both runs are pending; the completions called next must still update the new
    // card.
    rebuild();
    // Each answer has a duration of 0.8 and no error; the finished label shows it with two
    // decimals.
    for (const auto &completion : comparing.completions)
        completion(QStringLiteral("明天上午十点开会。"), 0.8, std::nullopt);
    // Once every completion has been answered nothing is in flight, and the activation refresh is
    // allowed again.
    EXPECT_FALSE(page().interruptsActivationRefresh());
    EXPECT_TRUE(find<LXCCTextLabel>(QStringLiteral("完成 · 0.80 秒")));
}

// Scrolling the page past a module's closed style select scrolls on and leaves the style as
// it was (it went 风格1 → 2 → 3 with each notch).
TEST_F(PolishComparisonSection, TheWheelOverAClosedStyleSelectScrollsThePage) {
    const LXCCWheelGuard guard;
    make(&comparing);
    LXCCSelectView *style = nullptr;
    // Keeps the last select whose text is one of the style titles, which is a module's style
    // select.
    for (LXCCSelectView *select : page().documentView()->findChildren<LXCCSelectView *>())
        if (LXCCPolishComparisonStyleTitles().contains(select->text()))
            style = select;
    ASSERT_TRUE(style);
    const QString chosen = style->text();
    QWidget *window = harness->controller->window();
    // Shown so that coordinate mapping and wheel delivery use the laid-out window geometry.
    window->show();
    QScrollBar *bar = page().scrollView()->verticalScrollBar();
    // Puts the select 200 below the top of the viewport, leaving the page room to scroll further
    // down.
    bar->setValue(style->mapTo(page().documentView(), QPoint(0, 0)).y() - 200);
    const int before = bar->value();
    // The notch lands on the select's centre; it must reach the scroll view instead of stepping
    // the style.
    kittest::turnWheel(window, style->mapTo(window, style->rect().center()));
    EXPECT_EQ(style->text(), chosen);
    EXPECT_GT(bar->value(), before);
}

TEST_F(PolishComparisonSection, WithoutTheApplicationsComparisonsARunSaysSo) {
    // No comparison actions on this target, so the run reports that the executor is missing.
    make();
    type(QStringLiteral("明天上午十点开会"));
    kittest::click(find<LXCCActionView>(QStringLiteral("润色")), QPointF(20, 10));
    EXPECT_TRUE(find<LXCCTextLabel>(QStringLiteral("当前版本没有加载测试润色执行器")));
    // No run started, so nothing holds off the activation refresh.
    EXPECT_FALSE(page().interruptsActivationRefresh());
}

// The comparison's heading and recording card with a module below, as the page shows them,
// light and dark; written to $BRINDLECOVE_RENDER_DIR when it is set, to be looked at.
TEST_F(PolishComparisonSection, RendersTheRecordingCardOnThePageLightAndDark) {
    // Empty when unset; images are then rendered and checked but not saved.
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    for (const bool dark : {false, true}) {
        // The appearance holds while the scope lives, so each pass builds a fresh harness under
        // it.
        kittest::AppearanceScope appearance(dark ? platform::AppearanceMode::Dark
                                                 : platform::AppearanceMode::Light);
        make(&comparing);
        type(QStringLiteral("嗯那个明天上午十点开会"));
        // Scrolls to just above the heading at 2070, so the heading and the recording card are in
        // view.
        page().scrollView()->verticalScrollBar()->setValue(2040);
        QCoreApplication::processEvents();
        // Starts from transparent, so an opaque corner pixel proves the page painted its own
        // background there.
        QImage image(harness->controller->window()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        harness->controller->window()->render(&image);
        EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 255);
        if (!folder.isEmpty()) {
            // mkpath creates any missing parents; the file name depends on the appearance, so both
            // passes are kept.
            QDir().mkpath(folder);
            image.save(QDir(folder).filePath(
                QStringLiteral("features-comparison-%1.png").arg(dark ? "dark" : "light")));
        }
    }
}

} // namespace
