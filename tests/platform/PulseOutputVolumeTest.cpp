#include "platform/OutputVolume.h"

#include "support/TestEnvironment.h"

#include <QLocalServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The server address is set per case, so nothing here reaches the user's own server.
TEST(PulseOutputVolume, AnAbsentOrSilentServerIsAFailedStatusNotAHang) {
    // Accepts connections (the kernel queues them) but never says a word.
    QLocalServer silentServer;
    const QString silentPath = testsupport::homeDirectory() + QStringLiteral("/silent-pulse");
    ASSERT_TRUE(silentServer.listen(silentPath)) << silentServer.errorString().toStdString();
    const struct {
        const char *name;
        QByteArray server;
        qint32 status;
    } cases[] = {
        {"no server", "unix:/nonexistent/brindlecove-pulse/native", 6 /* connection refused */},
        {"silent server", "unix:" + silentPath.toLocal8Bit(), platform::outputVolumeNoServerAnswer},
    };
    for (const auto &c : cases) {
        qputenv("PULSE_SERVER", c.server);
        const std::unique_ptr<platform::OutputVolumeControls> controls =
            platform::makePulseOutputVolumeControls(300ms);
        qint32 status = 0;
        const platform::OutputDevice device = controls->defaultOutputDevice(status);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_TRUE(device.name.isEmpty()) << c.name;
        EXPECT_FALSE(controls->volume("speaker", 0, status).has_value()) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(controls->setVolume("speaker", 0, 0.15f), c.status) << c.name;
    }
}

} // namespace
