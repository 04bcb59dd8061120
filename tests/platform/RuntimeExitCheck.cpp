// Starts every object the platform runtime owns, leaves work on its queues, and ends the
// way the application does: the runtime first, then the application object. Run under the
// sanitizers, any object left to outlive the application shows up as a use after free or a
// leak, and a shutdown that waits on itself never returns.
#include "platform/Accessibility.h"
#include "platform/KeySynthesizer.h"
#include "platform/Pasteboard.h"
#include "platform/Queues.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"

#include <QGuiApplication>

#include <atomic>
#include <cstdio>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    std::atomic<bool> finished = false;
    {
        platform::Runtime runtime;
        platform::Pasteboard::general().writeItems(
            {{{QStringLiteral("text/plain")}, {QByteArrayLiteral("x")}}});
        platform::Workspace::shared().addActivationObserver([](const platform::RunningApplication &) {});
        int error = 0;
        platform::Accessibility::shared().systemWideFocusedElement(&error);
        platform::KeySynthesizer::shared();
        platform::WorkQueue::utility().async([&finished] {
            platform::Pasteboard::general().string();
            finished = true;
        });
    }
    if (!finished) {
        std::printf("FAIL the runtime ended before the work on its queues\n");
        return 1;
    }
    return 0;
}
