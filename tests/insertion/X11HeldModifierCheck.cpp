// Checks on a live X display that the paste chord waits for a modifier the user still
// holds: pressed by another client, Alt must delay the chord's modifiers until it is let go,
// and make them fail when it is held past the wait.
// Usage: insertion_x11_held_modifier_check
#include "platform/KeySynthesizer.h"
#include "platform/Runtime.h"

#include <QCoreApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Another client's keyboard: the user holding Alt.
class UserKeyboard {
public:
    UserKeyboard() : display_(XOpenDisplay(nullptr)) {}
    ~UserKeyboard() {
        if (display_) {
            setAlt(false);
            XCloseDisplay(display_);
        }
    }
    UserKeyboard(const UserKeyboard &) = delete;
    UserKeyboard &operator=(const UserKeyboard &) = delete;

    bool isOpen() const { return display_ != nullptr; }
    void setAlt(bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Alt_L), down ? True : False, CurrentTime);
        XSync(display_, False);
    }

private:
    Display *display_;
};

// Presses the chord's modifiers while Alt is held and released after `holdMs`; returns
// whether the press succeeded and how long it took.
std::pair<bool, double> pressWhileAltHeld(UserKeyboard &user, int holdMs) {
    auto source = platform::KeySynthesizer::shared().createEventSource(platform::PasteChord::ControlV);
    if (!source)
        return {false, -1};
    user.setAlt(true);
    std::thread release([&user, holdMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        user.setAlt(false);
    });
    const auto start = Clock::now();
    const bool pressed = source->post(platform::PasteChordKey::Modifiers, true);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    release.join();
    source->post(platform::PasteChordKey::Modifiers, false);
    return {pressed, elapsed};
}

int fail(const char *why, double elapsed) {
    std::printf("FAIL %s (%.3f s)\n", why, elapsed);
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    platform::Runtime runtime;
    UserKeyboard user;
    if (!user.isOpen())
        return fail("no display", 0);
    int failures = 0;
    const auto [releasedInTime, waited] = pressWhileAltHeld(user, 400);
    if (!releasedInTime)
        failures += fail("the chord failed although Alt was let go within the wait", waited);
    else if (waited < 0.35)
        failures += fail("the chord's modifiers went down while Alt was still held", waited);
    const auto [heldTooLong, gaveUpAfter] = pressWhileAltHeld(user, 2600);
    if (heldTooLong)
        failures += fail("the chord went ahead with Alt held past the wait", gaveUpAfter);
    std::printf("waited %.3f s for a released Alt, gave up after %.3f s on a held one\n", waited,
                gaveUpAfter);
    return failures == 0 ? 0 : 1;
}
