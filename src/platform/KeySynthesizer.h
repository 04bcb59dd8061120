#pragma once

#include <QString>

#include <memory>

namespace platform {

// The keys of the platform's paste chord: Control+V, or Control+Shift+V for terminal
// emulators, where Control+V means something else.
enum class PasteChord { ControlV, ControlShiftV };
enum class PasteChordKey { Modifiers, V };

// Terminal emulators are recognised by their WM_CLASS class or instance name.
PasteChord pasteChordForWindowClass(const QString &className, const QString &instanceName);

// One paste's worth of synthesized key events.
class KeyEventSource {
public:
    virtual ~KeyEventSource() = default;
    // Presses or releases a key of the chord. Pressing the modifiers first waits for keys
    // the user still holds (Shift, Control, Alt, Super...) to be released, and fails when
    // they are still held after the wait, since they would turn the chord into another one.
    // Releasing a key this source did not press posts nothing and succeeds.
    virtual bool post(PasteChordKey key, bool down) = 0;
};

class KeySynthesizer {
public:
    virtual ~KeySynthesizer() = default;
    // None when no key events can be synthesized (no display, no XTest extension).
    virtual std::unique_ptr<KeyEventSource> createEventSource(PasteChord chord) = 0;

    // XTest on the X11 display, owned by the current Runtime.
    static KeySynthesizer &shared();
};

} // namespace platform
