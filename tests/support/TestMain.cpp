/*
 * Starts the tests under Qt's offscreen platform unless QT_QPA_PLATFORM already names one, and
 * listens to GoogleTest so each test begins in a freshly emptied home.
 */
#include "support/TestEnvironment.h"

#include "platform/Runtime.h"

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class FreshHomeForEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { testsupport::resetHome(); }
};

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Runs before any object is built, so the application and runtime start in the temporary home.
    testsupport::resetHome();
    QApplication app(argc, argv);
    platform::Runtime runtime;
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeForEachTest);
    return RUN_ALL_TESTS();
}
