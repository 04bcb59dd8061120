/*
 * Tests the HUD capsule's render and preview modes. Covered are the one-shot PNG renderers and
 * their exit statuses, lookup through command-line switches, the early return when another
 * instance holds the lock, and timed preview sessions. The session fixture gathers log lines under
 * a mutex, starts a session whose finish callback counts calls, and removes the observer and
 * capture folder on teardown. Tests advance the manual clock in seconds, then check the HUD's
 * state, the finish count and the PNG files it captured.
 */
#include "app/LXCapsuleSnapshotModes.h"
#include "app/LXInstanceLock.h"
#include "app/LXSnapshotSwitches.h"
#include "capsule/LXHUDControls.h"
#include "capsule/LXHUDView.h"
#include "capsule/LXHUDWindow.h"
#include "platform/Log.h"
#include "support/EventLoop.h"
#include "support/ManualScheduler.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Walks subfolders and includes hidden and system files; sorting makes two listings of the same
// tree compare equal whatever order the iterator used.
QStringList filesUnder(const QString &folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

TEST(CapsuleRenderModes, WriteThePngOrReportWhyNot) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QStringList before = filesUnder(testsupport::homeDirectory());
    // The UTF-8 paths live in these byte arrays so the const char pointers in the table stay valid
    // for the whole loop.
    const QByteArray written = out.filePath(QStringLiteral("capsule.png")).toUtf8();
    const QByteArray peak = out.filePath(QStringLiteral("peak.png")).toUtf8();
    const QByteArray folder = out.path().toUtf8();
    const QByteArray noFolder = out.filePath(QStringLiteral("missing/capsule.png")).toUtf8();
    // Status 0 means a PNG was written; 2 means a null or empty path; 5 means the file could not
    // be written, into a missing folder or onto a folder. The peak image is 420×108, twice the
    // 210×54 render.
    const struct {
        const char *name;
        std::function<int(const char *)> mode;
        const char *path;
        int status;
        QSize size;
    } cases[] = {
        {"render", LXRenderHUDPreview, written.constData(), 0, QSize(210, 54)},
        {"peak", LXRenderHUDRecordingEndPeak, peak.constData(), 0, QSize(420, 108)},
        {"render without a path", LXRenderHUDPreview, nullptr, 2, {}},
        {"peak with an empty path", LXRenderHUDRecordingEndPeak, "", 2, {}},
        {"render into a missing folder", LXRenderHUDPreview, noFolder.constData(), 5, {}},
        {"peak onto a folder", LXRenderHUDRecordingEndPeak, folder.constData(), 5, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mode(c.path), c.status);
        if (c.status == 0) {
            const QImage image(QString::fromUtf8(c.path));
            EXPECT_EQ(image.size(), c.size);
            // The rounded capsule inside transparent corners.
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
            // The centre must be mostly opaque, above 150 of 255.
            EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 150);
        }
    }
    // A render reads the saved position but writes no setting or file of its own.
    EXPECT_EQ(filesUnder(testsupport::homeDirectory()), before);
}

TEST(CapsuleRenderModes, TheCommandLineReachesThem) {
    // Preview switches are only looked up, since running them would open windows.
    for (const char *name : {"--preview-hud", "--preview-hud-wide-stress", "--preview-hud-end-pulse-stress",
                             "--preview-hud-entrance-stress"}) {
        const LXSnapshotSwitch *mode = LXMatchingSnapshotSwitch({"brindlecove", name});
        ASSERT_NE(mode, nullptr) << name;
        EXPECT_NE(mode->run, nullptr) << name;
    }
    QTemporaryDir out;
    const QByteArray path = out.filePath(QStringLiteral("peak.png")).toUtf8();
    // Render switches take the output path as the third argument and are actually run.
    for (const char *name : {"--render-hud", "--render-hud-end-pulse-peak"}) {
        const QByteArrayList commandLine{"brindlecove", name, path};
        const LXSnapshotSwitch *mode = LXMatchingSnapshotSwitch(commandLine);
        ASSERT_NE(mode, nullptr) << name;
        ASSERT_NE(mode->run, nullptr) << name;
        // Removing the file first ensures the image check sees a file written by this run.
        QFile::remove(QString::fromUtf8(path));
        EXPECT_EQ(mode->run(commandLine), 0) << name;
        EXPECT_FALSE(QImage(QString::fromUtf8(path)).isNull()) << name;
    }
}

TEST(CapsulePreviewModes, AHeldInstanceLockEndsThePreviewAtOnce) {
    LXInstanceLock running(LXInstanceLock::defaultLockFilePath());
    ASSERT_TRUE(running.tryAcquire());
    // With the default lock already held here, each preview returns 0 straight away.
    EXPECT_EQ(LXRunHUDPreview(), 0);
    EXPECT_EQ(LXRunHUDWideStressPreview(true), 0);
    EXPECT_EQ(LXRunHUDEntranceStressPreview(), 0);
}

class CapsulePreviewSession : public testing::Test {
protected:
    void TearDown() override {
        // The observer captures this, so it must be cleared before the fixture goes away.
        platform::setLogObserver({});
        if (session && !session->captureFolder().isEmpty())
            QDir(session->captureFolder()).removeRecursively();
    }

    void start(LXHUDPreviewKind kind) {
        // Lines are appended under logMutex, which loggedLine also holds while reading them.
        platform::setLogObserver([this](const QString &line) {
            QMutexLocker locker(&logMutex);
            logged << line;
        });
        // Nothing in the session moves until clock.advance is called.
        session = std::make_unique<LXHUDPreviewSession>(kind, clock, [this] { ++finished; });
    }

    bool loggedLine(const QString &line) {
        // Spins the event loop until the line appears or runUntil's default timeout passes.
        return runUntil([&] {
            QMutexLocker locker(&logMutex);
            return logged.contains(line);
        });
    }

    testsupport::ManualScheduler clock;
    std::unique_ptr<LXHUDPreviewSession> session;
    int finished = 0;
    QMutex logMutex;
    QStringList logged;
};

TEST_F(CapsulePreviewSession, PlainPreviewRecordsProcessesSucceedsAndEnds) {
    start(LXHUDPreviewKind::Plain);
    EXPECT_TRUE(session->hud().hudView()->isShowingRecording());
    // Processing shows at 15.5 s, the capsule hides at 27.5 s, and the finish comes 2.5 s later,
    // at 30 s.
    clock.advance(15.5);
    EXPECT_TRUE(session->hud().hudView()->isShowingProcessingProgress());
    clock.advance(12);
    EXPECT_FALSE(session->hud().isVisible());
    EXPECT_EQ(finished, 0);
    clock.advance(2.5);
    EXPECT_EQ(finished, 1);
}

TEST_F(CapsulePreviewSession, EndPulseStressCapturesEachPeakInsideThePadding) {
    start(LXHUDPreviewKind::EndPulseStress);
    const QString folder = session->captureFolder();
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("Brindlecove-HUD-Pulse-Stress-")));
    EXPECT_TRUE(loggedLine(QStringLiteral("Brindlecove HUD pulse stress captures: ") + folder));
    // The session must finish between 15.4 s and 15.5 s.
    clock.advance(15.4);
    EXPECT_EQ(finished, 0);
    clock.advance(0.1);
    EXPECT_EQ(finished, 1);

    QStringList expected;
    // Twenty captures alternate by parity with zero-padded numbers; for example i = 2 gives
    // pulse-two-stage-02.png.
    for (int i = 1; i <= 20; ++i)
        expected << QStringLiteral("pulse-%1-%2.png")
                        .arg(i % 2 ? QStringLiteral("single-stage") : QStringLiteral("two-stage"))
                        .arg(i, 2, 10, QChar(u'0'));
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    // At the peak the capsule is 207.05 pt wide, so it reaches 2.5 pt into each 4 pt strip.
    const QImage capture(QDir(folder).filePath(QStringLiteral("pulse-two-stage-02.png")));
    ASSERT_EQ(capture.size(), QSize(210, 54));
    // The margin is (210 − 207.05) / 2 ≈ 1.48, so x = 3 and x = 206 lie on the capsule and x = 0
    // does not.
    EXPECT_GT(qAlpha(capture.pixel(3, 27)), 100);
    EXPECT_GT(qAlpha(capture.pixel(206, 27)), 100);
    EXPECT_EQ(qAlpha(capture.pixel(0, 27)), 0);
    // The backdrop's capsule sits centred on the test window.
    const QRect backdrop = session->backdrop()->geometry();
    // One pixel of slack allows for rounding when the centres are computed.
    EXPECT_LE(std::abs(session->hud().geometry().center().x() - backdrop.center().x()), 1);
}

TEST_F(CapsulePreviewSession, EntranceStressCapturesThreeMomentsOfEachEntrance) {
    start(LXHUDPreviewKind::EntranceStress);
    const QString folder = session->captureFolder();
    EXPECT_TRUE(loggedLine(QStringLiteral("Brindlecove HUD entrance stress captures: ") + folder));
    clock.advance(11.7);
    EXPECT_EQ(finished, 1);
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    // Twenty entrances with three moments each give 60 files, named by entrance, stage kind and
    // moment.
    ASSERT_EQ(files.size(), 60);
    EXPECT_EQ(files.first(), "01-single-stage-0.png");
    EXPECT_EQ(files.last(), "20-two-stage-2.png");
    // Early in the entrance the capsule is faint; 0.26 s in it is at rest.
    const QImage early(QDir(folder).filePath(QStringLiteral("02-two-stage-0.png")));
    const QImage rest(QDir(folder).filePath(QStringLiteral("02-two-stage-2.png")));
    // At the same pixel, the early moment must be under half the opacity of the resting one.
    EXPECT_LT(qAlpha(early.pixel(60, 27)), qAlpha(rest.pixel(60, 27)) / 2);
}

TEST_F(CapsulePreviewSession, WideStressKeepsTheRecordingSizeWhateverTheLayout) {
    start(LXHUDPreviewKind::WideStress);
    bool sawMessage = false, sawProcessing = false;
    // Over 40 s in 0.12 s steps, the size must never leave 210×54, while both the message label
    // and the processing state appear at some point.
    for (double t = 0; t < 40; t += 0.12) {
        clock.advance(0.12);
        EXPECT_EQ(session->hud().size(), QSize(210, 54));
        sawMessage |= !session->hud().hudView()->label()->isHidden();
        sawProcessing |= session->hud().hudView()->isShowingProcessingProgress();
    }
    EXPECT_TRUE(sawMessage);
    EXPECT_TRUE(sawProcessing);
    EXPECT_EQ(finished, 1);
}

} // namespace
