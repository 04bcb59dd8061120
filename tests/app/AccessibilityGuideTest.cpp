#include "app/LXAccessibilityGuide.h"
#include "platform/Defaults.h"
#include "settings/LXSettingsKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The desktop's switch, with the answers a test chooses.
struct FakeBus : platform::AccessibilityBus {
    bool enabled = false;
    bool canEnable = true;
    int enableCalls = 0;
    bool isEnabled() override { return enabled; }
    bool enable(QString *problem) override {
        ++enableCalls;
        if (!canEnable) {
            *problem = QStringLiteral("cannot here");
            return false;
        }
        enabled = true;
        return true;
    }
};

struct Answers {
    LXAccessibilityGuidePresenter::Choice choice = LXAccessibilityGuidePresenter::Choice::Later;
    QStringList alerts;
    QStringList problems;
};

struct FakePresenter : LXAccessibilityGuidePresenter {
    explicit FakePresenter(Answers &answers) : answers(answers) {}
    Choice runGuideAlert(const QString &message, const QString &informativeText, const QString &openTitle,
                         const QString &laterTitle) override {
        answers.alerts << QStringList{message, informativeText, openTitle, laterTitle}.join(QLatin1Char('|'));
        return answers.choice;
    }
    void showProblem(const QString &line) override { answers.problems << line; }
    Answers &answers;
};

struct Guide {
    FakeBus bus;
    Answers answers;
    QStringList capsule;
    LXAccessibilityGuide guide{bus, std::make_unique<FakePresenter>(answers),
                               [this](const QString &text) { capsule << text; }};
};

// Lets the delayed alert fire, if one was scheduled.
void runEventsFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool guideFlag() {
    return platform::Defaults::standard().boolean(LXDidShowAccessibilityGuideDefaultsKey).value_or(false);
}

TEST(AccessibilityGuide, IsOfferedOnceAndOnlyWhileTheSwitchIsOff) {
    const struct {
        const char *name;
        bool flagBefore;
        bool enabled;
        int alerts;
        bool flagAfter;
    } cases[] = {
        {"first launch without the switch", false, false, 1, true},
        {"already offered", true, false, 0, true},
        {"switch already on", false, true, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::Defaults::standard().set(LXDidShowAccessibilityGuideDefaultsKey,
                                           c.flagBefore ? QVariant(true) : QVariant());
        Guide g;
        g.bus.enabled = c.enabled;
        g.guide.showIfNeeded();
        // The flag is stored at once; the alert follows later.
        EXPECT_EQ(guideFlag(), c.flagAfter);
        EXPECT_TRUE(g.answers.alerts.isEmpty());
        runEventsFor(LXAccessibilityGuide::kLaunchDelayMs + 300);
        EXPECT_EQ(g.answers.alerts.size(), c.alerts);
        EXPECT_EQ(g.bus.enableCalls, 0);
    }
}

TEST(AccessibilityGuide, ChangesNothingUnlessTheButtonIsClicked) {
    const struct {
        const char *name;
        LXAccessibilityGuidePresenter::Choice choice;
        bool canEnable;
        int enableCalls;
        QStringList problems;
    } cases[] = {
        {"later", LXAccessibilityGuidePresenter::Choice::Later, true, 0, {}},
        {"open, switch turned on", LXAccessibilityGuidePresenter::Choice::OpenSettings, true, 1, {}},
        {"open, switch unavailable",
         LXAccessibilityGuidePresenter::Choice::OpenSettings,
         false,
         1,
         {QStringLiteral("cannot here")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Guide g;
        g.answers.choice = c.choice;
        g.bus.canEnable = c.canEnable;
        g.guide.present(false);
        ASSERT_EQ(g.answers.alerts.size(), 1);
        EXPECT_EQ(g.answers.alerts.constFirst(),
                  QStringLiteral(
                      "请开启 Brindlecove 的辅助功能权限|"
                      "Brindlecove 需要辅助功能权限，才能在语音处理完成后自动回到原来的输入框并粘贴文字。\n\n"
                      "点击“开启辅助功能总线”，Brindlecove 会开启桌面的辅助功能总线（AT-SPI）。"
                      "开启后建议退出并重新打开 Brindlecove 和要输入文字的应用。|开启辅助功能总线|稍后"));
        EXPECT_EQ(g.bus.enableCalls, c.enableCalls);
        EXPECT_EQ(g.answers.problems, c.problems);
        EXPECT_TRUE(g.capsule.isEmpty());
    }
}

TEST(AccessibilityGuide, WithTheSwitchOnOnlyAForcedGuideSaysSoInTheCapsule) {
    for (const bool force : {false, true}) {
        Guide g;
        g.bus.enabled = true;
        g.guide.present(force);
        EXPECT_TRUE(g.answers.alerts.isEmpty());
        EXPECT_EQ(g.capsule, force ? QStringList{QStringLiteral("辅助功能权限已开启")} : QStringList());
    }
}

TEST(AccessibilityGuide, TheSettingsActionTurnsTheSwitchOnWhateverItsState) {
    Guide g;
    g.bus.enabled = true;
    g.guide.openSettingsDirectly();
    EXPECT_EQ(g.bus.enableCalls, 1);
    EXPECT_TRUE(g.answers.alerts.isEmpty());

    g.bus.enabled = false;
    g.bus.canEnable = false;
    g.guide.openSettingsDirectly();
    EXPECT_EQ(g.answers.problems, QStringList{QStringLiteral("cannot here")});
}

} // namespace
