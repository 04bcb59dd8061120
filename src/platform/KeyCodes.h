#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace platform {

// A key press or release as the shortcut code sees it, whatever the window system: the
// key's virtual key code in the stored numbering (the ANSI-layout codes recorded
// shortcuts keep), the modifier flags below, and the characters the key types without
// modifiers.
struct KeyEvent {
    enum class Type { KeyDown = 10, KeyUp = 11 };
    Type type = Type::KeyDown;
    quint16 keyCode = 0;
    quint64 modifierFlags = 0;
    QString charactersIgnoringModifiers;
};

namespace keyflags {
inline constexpr quint64 CapsLock = 0x10000;
inline constexpr quint64 Shift = 0x20000;
inline constexpr quint64 Control = 0x40000;
inline constexpr quint64 Option = 0x80000;
inline constexpr quint64 Command = 0x100000;
inline constexpr quint64 NumericPad = 0x200000;
inline constexpr quint64 Function = 0x800000;
} // namespace keyflags

// The virtual key codes of the letters A to Z, the digits 0 to 9 and the keys F1 to F20,
// each in that order.
const std::array<quint16, 26> &letterKeyCodes();
const std::array<quint16, 10> &digitKeyCodes();
const std::array<quint16, 20> &functionKeyCodes();

// X11: the virtual key code of a keysym (the unshifted keysym of the key, though upper-case
// letters are accepted too); absent for keys the stored numbering has no code for.
std::optional<quint16> virtualKeyCodeForKeysym(quint32 keysym);
// X11: the keysyms whose key has this virtual key code, in ascending order.
QList<quint32> keysymsForVirtualKeyCode(quint16 keyCode);
// The flag a modifier key sets while it is held (Command, Shift, Option, Control, Function);
// 0 for every other key, Caps Lock included, whose flag is a lock state.
quint64 modifierFlagForVirtualKeyCode(quint16 keyCode);
// X11: modifier flags from the event's state bits. Shift and Lock keep their meaning,
// Control is Control, Mod1 (Alt) is Option and Mod4 (Super) is Command; NumLock (Mod2),
// Mod3 and Mod5 are ignored. Keypad keysyms add the numeric-pad flag.
quint64 modifierFlagsForX11State(unsigned int state, quint32 keysym);
// X11: the text a keysym types (Latin-1 and Unicode keysyms, keypad digits and operators);
// empty for function and modifier keys.
QString charactersForKeysym(quint32 keysym);
// X11: a whole key event; absent when the key has no virtual key code.
std::optional<KeyEvent> keyEventFromX11(bool pressed, quint32 keysym, unsigned int state);

} // namespace platform
