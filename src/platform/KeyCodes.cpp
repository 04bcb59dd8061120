/*
 * Translates X11 key events into the platform-neutral KeyEvent. Keysyms map to stored virtual key
 * codes through one lazily built table, X11 state bits map to keyflags bits, and keysyms map to
 * the text they type. The table is filled from the letter, digit and function-key arrays plus a
 * fixed list, so those arrays and the table agree. keysymsForVirtualKeyCode reverses the table by
 * a full scan, and keyEventFromX11 ties the three conversions together, dropping keys with no
 * code.
 */
#include "platform/KeyCodes.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <QHash>

#include <algorithm>

namespace platform {

const std::array<quint16, 26> &letterKeyCodes() {
    static const std::array<quint16, 26> codes = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                                  45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
    return codes;
}

const std::array<quint16, 10> &digitKeyCodes() {
    static const std::array<quint16, 10> codes = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
    return codes;
}

const std::array<quint16, 20> &functionKeyCodes() {
    static const std::array<quint16, 20> codes = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                  103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
    return codes;
}

namespace {

// X11 keysyms to the ANSI-layout virtual key codes that stored shortcuts use.
const QHash<quint32, quint16> &keysymTable() {
    // Built on first use inside a function-local static, so initialisation happens once and is
    // thread-safe; later calls only read it.
    static const QHash<quint32, quint16> table = [] {
        QHash<quint32, quint16> t;
        // Both cases map to one code, so a shortcut stored for a letter matches whether X11
        // reports the lower- or upper-case keysym.
        for (int i = 0; i < 26; ++i) {
            t.insert(XK_a + i, letterKeyCodes()[i]);
            t.insert(XK_A + i, letterKeyCodes()[i]);
        }
        // Keypad digits get codes of their own, distinct from the main-row digits.
        const quint16 keypadDigits[10] = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
        for (int i = 0; i < 10; ++i) {
            t.insert(XK_0 + i, digitKeyCodes()[i]);
            t.insert(XK_KP_0 + i, keypadDigits[i]);
        }
        for (int i = 0; i < 20; ++i)
            t.insert(XK_F1 + i, functionKeyCodes()[i]);
        // Several keysyms share a code here: Tab and ISO_Left_Tab 48, Help and Insert 114, Alt_L
        // and Meta_L 58, and Alt_R, Meta_R and ISO_Level3_Shift 61.
        const std::pair<quint32, quint16> others[] = {
            {XK_space, 49},        {XK_Return, 36},      {XK_Tab, 48},         {XK_ISO_Left_Tab, 48},
            {XK_BackSpace, 51},    {XK_Delete, 117},     {XK_Escape, 53},      {XK_Left, 123},
            {XK_Right, 124},       {XK_Down, 125},       {XK_Up, 126},         {XK_Home, 115},
            {XK_End, 119},         {XK_Prior, 116},      {XK_Next, 121},       {XK_Help, 114},
            {XK_Insert, 114},      {XK_minus, 27},       {XK_equal, 24},       {XK_bracketleft, 33},
            {XK_bracketright, 30}, {XK_backslash, 42},   {XK_semicolon, 41},   {XK_apostrophe, 39},
            {XK_grave, 50},        {XK_comma, 43},       {XK_period, 47},      {XK_slash, 44},
            {XK_KP_Decimal, 65},   {XK_KP_Multiply, 67}, {XK_KP_Add, 69},      {XK_Clear, 71},
            {XK_KP_Divide, 75},    {XK_KP_Enter, 76},    {XK_KP_Subtract, 78}, {XK_KP_Equal, 81},
            {XK_Super_R, 54},      {XK_Super_L, 55},     {XK_Shift_L, 56},     {XK_Caps_Lock, 57},
            {XK_Alt_L, 58},        {XK_Control_L, 59},   {XK_Shift_R, 60},     {XK_Alt_R, 61},
            {XK_Control_R, 62},    {XK_Meta_L, 58},      {XK_Meta_R, 61},      {XK_ISO_Level3_Shift, 61},
        };
        for (const auto &[keysym, code] : others)
            t.insert(keysym, code);
        return t;
    }();
    return table;
}

// The whole keypad block, which ends with KP_Equal after the digits.
bool isKeypadKeysym(quint32 keysym) {
    // Relies on the X11 keypad keysyms lying in one contiguous block. KP_Enter and the keypad
    // operators fall inside it, so they get NumericPad as well.
    return keysym >= XK_KP_Space && keysym <= XK_KP_Equal;
}

} // namespace

std::optional<quint16> virtualKeyCodeForKeysym(quint32 keysym) {
    const auto it = keysymTable().constFind(keysym);
    if (it == keysymTable().constEnd())
        return std::nullopt;
    return *it;
}

// A linear scan of every table entry. For 61 it answers the three keysyms that share that code,
// sorted by value.
QList<quint32> keysymsForVirtualKeyCode(quint16 keyCode) {
    QList<quint32> keysyms;
    for (auto it = keysymTable().constBegin(); it != keysymTable().constEnd(); ++it) {
        if (*it == keyCode)
            keysyms.append(it.key());
    }
    // Sorted, so that callers trying them in turn never depend on the hash order.
    std::sort(keysyms.begin(), keysyms.end());
    return keysyms;
}

quint64 modifierFlagForVirtualKeyCode(quint16 keyCode) {
    switch (keyCode) {
    // 54 and 55 are the codes the table gives Super_R and Super_L. Likewise 56 and 60 are the
    // Shift keys, 58 and 61 Alt and Meta, and 59 and 62 Control.
    case 54:
    case 55:
        return keyflags::Command;
    case 56:
    case 60:
        return keyflags::Shift;
    case 58:
    case 61:
        return keyflags::Option;
    case 59:
    case 62:
        return keyflags::Control;
    case 63:
        return keyflags::Function;
    default:
        return 0;
    }
}

// Example: ShiftMask | Mod4Mask with XK_KP_1 gives Shift | Command | NumericPad = 0x320000.
quint64 modifierFlagsForX11State(unsigned int state, quint32 keysym) {
    quint64 flags = 0;
    if (state & ShiftMask)
        flags |= keyflags::Shift;
    if (state & LockMask)
        flags |= keyflags::CapsLock;
    if (state & ControlMask)
        flags |= keyflags::Control;
    if (state & Mod1Mask)
        flags |= keyflags::Option;
    if (state & Mod4Mask)
        flags |= keyflags::Command;
    if (isKeypadKeysym(keysym))
        flags |= keyflags::NumericPad;
    return flags;
}

QString charactersForKeysym(quint32 keysym) {
    // Keypad digits and operators are checked first because their keysyms lie outside both the
    // Latin-1 range and the Unicode range below.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return QString(QChar(u'0' + (keysym - XK_KP_0)));
    switch (keysym) {
    case XK_KP_Decimal:
        return QStringLiteral(".");
    case XK_KP_Multiply:
        return QStringLiteral("*");
    case XK_KP_Add:
        return QStringLiteral("+");
    case XK_KP_Subtract:
        return QStringLiteral("-");
    case XK_KP_Divide:
        return QStringLiteral("/");
    case XK_KP_Equal:
        return QStringLiteral("=");
    default:
        break;
    }
    // Latin-1 keysyms are their own code points; 0x01000000 + code point is the rest.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return QString(QChar(char16_t(keysym)));
    // Example: keysym 0x010020AC gives code point 0x20AC, and fromUcs4 makes a surrogate pair for
    // code points above 0xFFFF. Function and modifier keysyms match neither range and give an
    // empty string.
    if (keysym >= 0x01000100 && keysym <= 0x0110ffff) {
        const char32_t codePoint = keysym - 0x01000000;
        return QString::fromUcs4(&codePoint, 1);
    }
    return QString();
}

// The characters follow the keysym as given, so a and A give different text, while keyCode is the
// same for both.
std::optional<KeyEvent> keyEventFromX11(bool pressed, quint32 keysym, unsigned int state) {
    const std::optional<quint16> code = virtualKeyCodeForKeysym(keysym);
    if (!code)
        return std::nullopt;
    KeyEvent event;
    event.type = pressed ? KeyEvent::Type::KeyDown : KeyEvent::Type::KeyUp;
    event.keyCode = *code;
    event.modifierFlags = modifierFlagsForX11State(state, keysym);
    event.charactersIgnoringModifiers = charactersForKeysym(keysym);
    return event;
}

} // namespace platform
