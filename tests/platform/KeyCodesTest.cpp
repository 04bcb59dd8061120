/*
 * Checks the X11 key translation in platform: keysyms to stored virtual key codes, X11 state bits
 * plus keysym to keyflags, keysyms to the characters they type, and keyEventFromX11, which
 * combines all three. Every test is a table of rows run under SCOPED_TRACE, so a failing row shows
 * its keysym or state.
 */
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

// After gtest: X.h defines names such as None that gtest uses.
#include <X11/X.h>
#include <X11/keysym.h>

using platform::KeyEvent;
namespace keyflags = platform::keyflags;

TEST(KeyCodes, KeysymsMapToTheStoredVirtualKeyCodes) {
    struct Row {
        quint32 keysym;
        int expected; // -1: no code
    };
    // Upper- and lower-case forms of a letter share one code. F21, a Cyrillic letter, keypad Home
    // and VoidSymbol have no entry and give no code.
    const Row rows[] = {
        {XK_a, 0},          {XK_K, 40},          {XK_k, 40},         {XK_z, 6},         {XK_0, 29},
        {XK_5, 23},         {XK_9, 25},          {XK_space, 49},     {XK_Return, 36},   {XK_Tab, 48},
        {XK_BackSpace, 51}, {XK_Delete, 117},    {XK_Escape, 53},    {XK_Left, 123},    {XK_Right, 124},
        {XK_Down, 125},     {XK_Up, 126},        {XK_Home, 115},     {XK_End, 119},     {XK_Prior, 116},
        {XK_Next, 121},     {XK_F1, 122},        {XK_F12, 111},      {XK_F13, 105},     {XK_F20, 90},
        {XK_minus, 27},     {XK_KP_7, 89},       {XK_KP_8, 91},      {XK_KP_Enter, 76}, {XK_Super_R, 54},
        {XK_Super_L, 55},   {XK_Shift_L, 56},    {XK_Caps_Lock, 57}, {XK_Alt_L, 58},    {XK_Control_L, 59},
        {XK_Shift_R, 60},   {XK_Alt_R, 61},      {XK_Control_R, 62}, {XK_F21, -1},      {XK_Cyrillic_ya, -1},
        {XK_KP_Home, -1},   {XK_VoidSymbol, -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.keysym);
        const std::optional<quint16> code = platform::virtualKeyCodeForKeysym(row.keysym);
        if (row.expected < 0)
            EXPECT_FALSE(code.has_value());
        else
            EXPECT_EQ(code, std::optional<quint16>(quint16(row.expected)));
    }
}

TEST(KeyCodes, StateBitsBecomeModifierFlags) {
    struct Row {
        unsigned int state;
        quint32 keysym;
        quint64 expected;
    };
    // Shift, Lock, Control, Mod1 and Mod4 become flags. NumericPad comes from the keysym, not the
    // state, so a keypad key sets it with or without NumLock. Pointer button bits such as
    // Button1Mask are ignored.
    const Row rows[] = {
        {0, XK_k, 0},
        {ShiftMask, XK_k, keyflags::Shift},
        {LockMask, XK_k, keyflags::CapsLock},
        {ControlMask | Mod1Mask, XK_space, keyflags::Control | keyflags::Option},
        {Mod4Mask | ShiftMask, XK_k, keyflags::Command | keyflags::Shift},
        // NumLock, Mod3 and AltGr carry no shortcut meaning.
        {Mod2Mask | Mod3Mask | Mod5Mask, XK_k, 0},
        {Mod2Mask, XK_KP_1, keyflags::NumericPad},
        {ControlMask, XK_KP_Equal, keyflags::Control | keyflags::NumericPad},
        {0, XK_KP_Enter, keyflags::NumericPad},
        {Button1Mask | ControlMask, XK_k, keyflags::Control},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.state);
        EXPECT_EQ(platform::modifierFlagsForX11State(row.state, row.keysym), row.expected);
    }
}

TEST(KeyCodes, KeysymsTypeTheirCharacters) {
    struct Row {
        quint32 keysym;
        QString expected;
    };
    // Keysyms of the form 0x01000000 plus a code point type that code point directly, including
    // one beyond the BMP. Function, modifier and arrow keys type nothing.
    const Row rows[] = {
        {XK_k, QStringLiteral("k")},
        {XK_K, QStringLiteral("K")},
        {XK_minus, QStringLiteral("-")},
        {XK_KP_3, QStringLiteral("3")},
        {XK_KP_Add, QStringLiteral("+")},
        {XK_eacute, QStringLiteral("é")},
        {0x010020AC, QStringLiteral("€")},
        {0x0101F600, QString::fromUcs4(U"\U0001F600", 1)},
        {XK_F5, QString()},
        {XK_Shift_L, QString()},
        {XK_Left, QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.keysym);
        EXPECT_EQ(platform::charactersForKeysym(row.keysym), row.expected);
    }
}

TEST(KeyCodes, BuildsWholeEventsAndRefusesUnknownKeys) {
    // Mod4 becomes Command, and the characters come from the keysym itself.
    const std::optional<KeyEvent> press = platform::keyEventFromX11(true, XK_k, ShiftMask | Mod4Mask);
    ASSERT_TRUE(press.has_value());
    EXPECT_EQ(press->type, KeyEvent::Type::KeyDown);
    EXPECT_EQ(press->keyCode, 40);
    EXPECT_EQ(press->modifierFlags, keyflags::Shift | keyflags::Command);
    EXPECT_EQ(press->charactersIgnoringModifiers, QStringLiteral("k"));

    const std::optional<KeyEvent> release = platform::keyEventFromX11(false, XK_Alt_R, Mod1Mask);
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->type, KeyEvent::Type::KeyUp);
    EXPECT_EQ(release->keyCode, 61);

    // A key without a code gives no event, whatever modifiers are held.
    EXPECT_FALSE(platform::keyEventFromX11(true, XK_Cyrillic_ya, ControlMask).has_value());
}
