/*
 * Tests for the lookup of the PulseAudio default source name and the choice of default microphone
 * that depends on it. Each test points PULSE_SERVER at an address it controls. A missing server
 * must give no answer at once, and a server that accepts but never replies must give no answer
 * only after the timeout, within a slack of 500 stretched milliseconds. When no name comes back,
 * the chosen microphone is Qt's default input.
 */
#include "platform/PulseDefaultSource.h"
#include "platform/AudioInput.h"

#include "support/TestEnvironment.h"
#include "support/TimeLimits.h"

#include <QLocalServer>
#include <QMediaDevices>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Lookup {
    std::optional<QString> name;
    std::chrono::steady_clock::duration elapsed{};
    qint64 elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    }
};

// Times the whole call with a steady clock so that the tests can bound how long it takes.
Lookup lookUp(std::chrono::milliseconds timeout) {
    const auto start = std::chrono::steady_clock::now();
    Lookup lookup{platform::pulseDefaultSourceName(timeout)};
    lookup.elapsed = std::chrono::steady_clock::now() - start;
    return lookup;
}

// The server address is set per test, so no lookup here reaches the user's own server.
TEST(PulseDefaultSource, NoServerIsNoAnswerAtOnce) {
    // No socket exists at this path, so the connection fails at once and the lookup must finish
    // well inside its 1 s timeout.
    qputenv("PULSE_SERVER", "unix:/nonexistent/brindlecove-pulse/native");
    const Lookup lookup = lookUp(1s);
    // name->... is only evaluated when the check fails, that is, when name has a value.
    EXPECT_FALSE(lookup.name.has_value()) << lookup.name->toStdString();
    EXPECT_LT(lookup.elapsedMs(), testsupport::stretchedMs(500));
}

TEST(PulseDefaultSource, GivesUpOnAServerThatNeverAnswers) {
    // Accepts connections (the kernel queues them) but never says a word.
    QLocalServer silentServer;
    const QString path = testsupport::homeDirectory() + QStringLiteral("/silent-pulse");
    ASSERT_TRUE(silentServer.listen(path)) << silentServer.errorString().toStdString();
    qputenv("PULSE_SERVER", "unix:" + path.toLocal8Bit());
    // For each timeout, the lookup must wait at least that long and give up within 500 stretched
    // milliseconds after it.
    for (const std::chrono::milliseconds timeout : {300ms, 1000ms}) {
        const Lookup lookup = lookUp(timeout);
        EXPECT_FALSE(lookup.name.has_value()) << lookup.name->toStdString();
        EXPECT_GE(lookup.elapsed, timeout) << "timeout " << timeout.count();
        EXPECT_LT(lookup.elapsedMs(), timeout.count() + testsupport::stretchedMs(500))
            << "timeout " << timeout.count();
    }
}

TEST(PulseDefaultSource, WithoutAnAnswerTheDefaultMicrophoneIsQtsOwn) {
    qputenv("PULSE_SERVER", "unix:/nonexistent/brindlecove-pulse/native");
    const QAudioDevice qtDefault = QMediaDevices::defaultAudioInput();
    const std::optional<platform::AudioInputDevice> chosen = platform::defaultAudioInputDevice();
    // Falling back to Qt means a device is chosen exactly when Qt has a default input, and its
    // uniqueId is Qt's device id.
    ASSERT_EQ(chosen.has_value(), !qtDefault.isNull());
    if (chosen) {
        EXPECT_EQ(chosen->uniqueId, QString::fromUtf8(qtDefault.id()));
    }
}

} // namespace
