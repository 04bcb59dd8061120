/*
 * Tests how LXTaskbarPresence switches between the regular and accessory activation policies,
 * driven by a manual scheduler, a control-center lookup the test can set, and an apply callback
 * that records each switch. SetUp resets the policy to regular and collects every log line that
 * starts with the dock transition prefix. The collecting happens under a mutex, because requests
 * may come from another thread. Each test advances the scheduler by exact amounts to pin down when
 * a switch is applied and when its settle line is logged.
 */
#include "app/LXTaskbarPresence.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "settings/LXSettingsKeys.h"
#include "support/EventLoop.h"
#include "support/ManualScheduler.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

class TaskbarPresence : public testing::Test {
protected:
    void SetUp() override {
        LXSetActivationPolicy(LXActivationPolicy::Regular);
        platform::setLogObserver([this](const QString &line) {
            std::lock_guard lock(mutex);
            if (line.startsWith(QStringLiteral("Brindlecove Dock transition")))
                settled << line;
        });
    }
    void TearDown() override { platform::setLogObserver({}); }

    // The lookup returns controlCenter as it is at each call. The apply callback records the
    // policy, really sets it, and then runs onApply, so a test can act on what follows a switch.
    std::unique_ptr<LXTaskbarPresence> makePresence() {
        return std::make_unique<LXTaskbarPresence>(LXTaskbarPresence::Environment{
            &scheduler, [this] { return controlCenter; },
            [this](LXActivationPolicy policy) {
                applied << (policy == LXActivationPolicy::Regular ? "regular" : "accessory");
                LXSetActivationPolicy(policy);
                if (onApply)
                    onApply();
            }});
    }

    QStringList settledLines() {
        std::lock_guard lock(mutex);
        return settled;
    }

    // The active flag is read when the expectation is built, so this must be called while the
    // application is in the same state as when the line was logged.
    static QString settleLine(int policy, int visible, int key) {
        const int active = QGuiApplication::applicationState() == Qt::ApplicationActive ? 1 : 0;
        return QStringLiteral("Brindlecove Dock transition settled: policy=%1 active=%2 visible=%3 key=%4")
            .arg(policy)
            .arg(active)
            .arg(visible)
            .arg(key);
    }

    testsupport::ManualScheduler scheduler;
    QWidget *controlCenter = nullptr;
    QStringList applied;
    std::function<void()> onApply;
    std::mutex mutex;
    QStringList settled;
};

TEST_F(TaskbarPresence, WithoutTheControlCenterTheSwitchIsImmediateAndSettlesLater) {
    auto presence = makePresence();
    presence->setShowsApplicationInDock(false);
    EXPECT_EQ(applied, QStringList{"accessory"});
    EXPECT_EQ(platform::Defaults::standard().boolean(LXShowApplicationInDockDefaultsKey), false);
    EXPECT_EQ(presence->dockVisibilityChangeGeneration(), 1u);
    // Without a control center the switch is applied at once, but the settle line appears between
    // 0.34 and 0.35 seconds later.
    scheduler.advance(0.34);
    EXPECT_EQ(settledLines(), QStringList());
    scheduler.advance(0.01);
    EXPECT_EQ(settledLines(), QStringList{settleLine(1, 0, 0)});

    // The policy it already has: nothing switches and nothing settles.
    presence->setShowsApplicationInDock(false);
    scheduler.advance(1);
    EXPECT_EQ(applied, QStringList{"accessory"});
    EXPECT_EQ(settledLines().size(), 1);
    // The generation counts requests, not switches: it reaches 2 although the second request
    // applied nothing.
    EXPECT_EQ(presence->dockVisibilityChangeGeneration(), 2u);
}

TEST_F(TaskbarPresence, WithTheControlCenterShownTheLastOfQuickRequestsWinsAndTheWindowKeepsTheFocus) {
    QWidget window;
    QWidget other;
    window.show();
    other.show();
    window.activateWindow();
    ASSERT_TRUE(runUntil([&] { return QApplication::activeWindow() == &window; }));
    controlCenter = &window;
    // The manager hands the focus elsewhere while the state changes.
    onApply = [&] {
        other.activateWindow();
        ASSERT_TRUE(runUntil([&] { return QApplication::activeWindow() == &other; }));
    };

    auto presence = makePresence();
    presence->setShowsApplicationInDock(true);
    presence->setShowsApplicationInDock(false);
    // With the control center set, applying waits 0.15 seconds and the two quick requests collapse
    // into one, so only "accessory" is applied at 0.150.
    scheduler.advance(0.149);
    EXPECT_EQ(applied, QStringList());
    scheduler.advance(0.001);
    EXPECT_EQ(applied, QStringList{"accessory"});
    // onApply moved the focus to the other window; the presence must hand it back to the control
    // center.
    ASSERT_TRUE(runUntil([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_TRUE(window.isVisible());
    scheduler.advance(0.35);
    EXPECT_EQ(settledLines(), QStringList{settleLine(1, 1, 1)});
}

TEST_F(TaskbarPresence, ARequestFromAnotherThreadIsStoredBeforeTheCallerGoesOn) {
    auto presence = makePresence();
    std::atomic<bool> returned = false;
    std::optional<bool> storedWhenReturned;
    std::thread caller([&] {
        presence->setShowsApplicationInDock(false);
        storedWhenReturned = platform::Defaults::standard().boolean(LXShowApplicationInDockDefaultsKey);
        returned = true;
    });
    // runUntil keeps the main event loop turning while the other thread waits inside the request.
    ASSERT_TRUE(runUntil([&] { return returned.load(); }));
    caller.join();
    // The value was read in the thread right after the call returned, so false shows the store
    // happened before the return.
    EXPECT_EQ(storedWhenReturned, false);
    EXPECT_EQ(applied, QStringList{"accessory"});
}

} // namespace
