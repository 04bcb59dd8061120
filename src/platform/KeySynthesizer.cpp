/*
 * Synthesizes the paste chord on X11 through the XTest extension. The terminal list picks
 * Control+Shift+V or Control+V. XTestSynthesizer opens a private display connection for each paste
 * and hands it to an XTestEventSource, which posts modifier and V presses, records each key it
 * presses and releases whatever is still down when destroyed. Before pressing the modifiers, the
 * source polls the server's keymap until the user has let go of every modifier key, giving up
 * after two seconds.
 */
#include "platform/KeySynthesizer.h"

#include "platform/Runtime.h"

#include <QStringList>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace platform {

PasteChord pasteChordForWindowClass(const QString &className, const QString &instanceName) {
    static const QStringList terminals = {"xterm",
                                          "uxterm",
                                          "urxvt",
                                          "rxvt",
                                          "gnome-terminal",
                                          "gnome-terminal-server",
                                          "konsole",
                                          "xfce4-terminal",
                                          "terminator",
                                          "tilix",
                                          "alacritty",
                                          "kitty",
                                          "st",
                                          "st-256color",
                                          "lxterminal",
                                          "mate-terminal",
                                          "sakura",
                                          "terminology",
                                          "qterminal",
                                          "org.wezfurlong.wezterm",
                                          "wezterm",
                                          "guake",
                                          "tilda",
                                          "yakuake",
                                          "cool-retro-term",
                                          "deepin-terminal",
                                          "io.elementary.terminal",
                                          "kgx",
                                          "org.gnome.console",
                                          "ptyxis"};
    // A match on either name, compared without case, is enough; an empty name is skipped.
    for (const QString &name : {className, instanceName}) {
        if (!name.isEmpty() && terminals.contains(name, Qt::CaseInsensitive))
            return PasteChord::ControlShiftV;
    }
    return PasteChord::ControlV;
}

namespace {

using namespace std::chrono_literals;

// Two seconds at 10 ms a poll allows about 200 keymap queries before the modifier press fails.
constexpr auto kModifierReleaseWait = 2000ms;
constexpr auto kModifierPoll = 10ms;

// A private display connection for one paste. XTest events change the server's real key
// state, so the source remembers what it pressed and releases only that.
class XTestEventSource final : public KeyEventSource {
public:
    // XKeysymToKeycode answers 0 for a keysym with no key on the current map. press refuses that
    // code, so the chord fails instead of posting keycode 0.
    XTestEventSource(Display *display, PasteChord chord) : display_(display) {
        modifierKeys_.push_back(XKeysymToKeycode(display_, XK_Control_L));
        if (chord == PasteChord::ControlShiftV)
            modifierKeys_.push_back(XKeysymToKeycode(display_, XK_Shift_L));
        vKey_ = XKeysymToKeycode(display_, XK_v);
    }
    // Releases keys in reverse press order and syncs before closing, so a paste abandoned midway
    // leaves no key held down on the server.
    ~XTestEventSource() override {
        for (auto it = pressed_.rbegin(); it != pressed_.rend(); ++it)
            XTestFakeKeyEvent(display_, *it, False, CurrentTime);
        XSync(display_, False);
        XCloseDisplay(display_);
    }
    XTestEventSource(const XTestEventSource &) = delete;
    XTestEventSource &operator=(const XTestEventSource &) = delete;

    bool post(PasteChordKey key, bool down) override {
        if (key == PasteChordKey::V)
            return down ? press(vKey_) : release(vKey_);
        // Releases the modifiers backwards, Shift before Control. release runs before the && with
        // ok, so one failure does not stop the others from being released.
        if (!down) {
            bool ok = true;
            for (auto it = modifierKeys_.rbegin(); it != modifierKeys_.rend(); ++it)
                ok = release(*it) && ok;
            return ok;
        }
        // The wait comes before any press, so an early return here leaves nothing pressed. A
        // failed press further on returns with the earlier modifiers still recorded, and a later
        // release or the destructor lets them go.
        if (!waitForHeldModifiers())
            return false;
        for (KeyCode code : modifierKeys_) {
            if (!press(code))
                return false;
        }
        return true;
    }

private:
    // The code is recorded only once XTest accepted the event. XSync makes the server take each
    // event before the next one, which keeps the press order.
    bool press(KeyCode code) {
        if (code == 0 || !XTestFakeKeyEvent(display_, code, True, CurrentTime))
            return false;
        pressed_.push_back(code);
        XSync(display_, False);
        return true;
    }

    // Only keys found in pressed_ are released. Other keys succeed without posting anything, so a
    // release after a failed press does no harm.
    bool release(KeyCode code) {
        const auto it = std::find(pressed_.begin(), pressed_.end(), code);
        if (it == pressed_.end())
            return true;
        if (!XTestFakeKeyEvent(display_, code, False, CurrentTime))
            return false;
        pressed_.erase(it);
        XSync(display_, False);
        return true;
    }

    // XQueryKeymap fills a 256-bit vector with one bit per keycode; for example, keycode 37 is bit
    // 5 of byte 4. The modifier map holds max_keypermod entries for each of the 8 modifiers, with
    // zero in unused slots. When the map cannot be fetched, no key counts as held.
    bool anyModifierHeld() {
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        XModifierKeymap *map = XGetModifierMapping(display_);
        if (!map)
            return false;
        bool held = false;
        for (int i = 0; i < 8 * map->max_keypermod && !held; ++i) {
            const KeyCode code = map->modifiermap[i];
            held = code != 0 && (keys[code / 8] & (1 << (code % 8)));
        }
        XFreeModifiermap(map);
        return held;
    }

    bool waitForHeldModifiers() {
        const auto deadline = std::chrono::steady_clock::now() + kModifierReleaseWait;
        while (anyModifierHeld()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(kModifierPoll);
        }
        return true;
    }

    Display *display_;
    std::vector<KeyCode> modifierKeys_;
    KeyCode vKey_ = 0;
    std::vector<KeyCode> pressed_;
};

class XTestSynthesizer final : public KeySynthesizer {
public:
    // XOpenDisplay(nullptr) uses the DISPLAY environment variable. On success the source owns the
    // display and closes it in its destructor; on a failure here the display is closed before
    // returning null.
    std::unique_ptr<KeyEventSource> createEventSource(PasteChord chord) override {
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return nullptr;
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
            XCloseDisplay(display);
            return nullptr;
        }
        return std::make_unique<XTestEventSource>(display, chord);
    }
};

} // namespace

// The synthesizer keeps no state of its own, so the one instance held by the Runtime serves every
// paste.
KeySynthesizer &KeySynthesizer::shared() {
    return Runtime::current().object<XTestSynthesizer>();
}

} // namespace platform
