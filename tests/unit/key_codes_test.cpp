// Which virtual-key code each X key symbol becomes, with Num Lock off and on: the keys of the
// viewer's table, the keypad in both states (its navigation symbols become the digits and the
// decimal key with Num Lock, its operators and Enter stay), and keys without a code.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "platform/key_codes.h"
#include "platform/win32.h"

namespace {

struct KeyCase {
    unsigned long keysym;
    int num_lock_off, num_lock_on;
};

TEST(VirtualKeyCode, OneTableForEveryKindOfKey) {
    const KeyCase cases[] = {
        // The viewer's table, and keys it leaves out.
        {XK_F1, VK_F1, VK_F1},          {XK_F10, VK_F10, VK_F10},       {XK_F11, VK_F11, VK_F11},
        {XK_F24, VK_F1 + 23, VK_F1 + 23}, {XK_Escape, VK_ESCAPE, VK_ESCAPE},
        {XK_Home, VK_HOME, VK_HOME},    {XK_End, VK_END, VK_END},       {XK_Prior, VK_PRIOR, VK_PRIOR},
        {XK_Next, VK_NEXT, VK_NEXT},    {XK_Up, VK_UP, VK_UP},          {XK_Down, VK_DOWN, VK_DOWN},
        {XK_Left, VK_LEFT, VK_LEFT},    {XK_Right, VK_RIGHT, VK_RIGHT}, {XK_Insert, VK_INSERT, VK_INSERT},
        {XK_Delete, VK_DELETE, VK_DELETE},
        {XK_a, 'A', 'A'},               {XK_z, 'Z', 'Z'},               {XK_0, '0', '0'},
        {XK_9, '9', '9'},               {XK_space, VK_SPACE, VK_SPACE}, {XK_Return, VK_RETURN, VK_RETURN},
        {XK_Tab, VK_TAB, VK_TAB},       {XK_ISO_Left_Tab, VK_TAB, VK_TAB},
        {XK_Shift_L, VK_SHIFT, VK_SHIFT}, {XK_Control_R, VK_CONTROL, VK_CONTROL},
        {XK_Alt_L, VK_MENU, VK_MENU},   {XK_Print, VK_SNAPSHOT, VK_SNAPSHOT},
        {XK_Num_Lock, VK_NUMLOCK, VK_NUMLOCK}, {XK_comma, 0xBC, 0xBC},  {XK_apostrophe, 0xDE, 0xDE},
        // The keypad's first level: navigation without Num Lock, digits and decimal with it.
        {XK_KP_Insert, VK_INSERT, VK_NUMPAD0},   {XK_KP_End, VK_END, VK_NUMPAD0 + 1},
        {XK_KP_Down, VK_DOWN, VK_NUMPAD0 + 2},   {XK_KP_Next, VK_NEXT, VK_NUMPAD0 + 3},
        {XK_KP_Left, VK_LEFT, VK_NUMPAD0 + 4},   {XK_KP_Begin, VK_CLEAR, VK_NUMPAD0 + 5},
        {XK_KP_Right, VK_RIGHT, VK_NUMPAD0 + 6}, {XK_KP_Home, VK_HOME, VK_NUMPAD0 + 7},
        {XK_KP_Up, VK_UP, VK_NUMPAD0 + 8},       {XK_KP_Prior, VK_PRIOR, VK_NUMPAD0 + 9},
        {XK_KP_Delete, VK_DELETE, VK_DECIMAL},
        // A keymap that puts the digits first: they are the digits either way.
        {XK_KP_0, VK_NUMPAD0, VK_NUMPAD0},       {XK_KP_8, VK_NUMPAD0 + 8, VK_NUMPAD0 + 8},
        {XK_KP_Decimal, VK_DECIMAL, VK_DECIMAL},
        // Operators and Enter do not depend on Num Lock.
        {XK_KP_Divide, VK_DIVIDE, VK_DIVIDE},    {XK_KP_Multiply, VK_MULTIPLY, VK_MULTIPLY},
        {XK_KP_Subtract, VK_SUBTRACT, VK_SUBTRACT}, {XK_KP_Add, VK_ADD, VK_ADD},
        {XK_KP_Enter, VK_RETURN, VK_RETURN},
        // No code of ours.
        {XK_Menu, 0, 0},                {XK_Hyper_L, 0, 0},             {XK_udiaeresis, 0, 0},
        {0, 0, 0},  // NoSymbol
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "keysym 0x" << std::hex << c.keysym);
        EXPECT_EQ(rt::virtual_key_code(c.keysym, false), c.num_lock_off);
        EXPECT_EQ(rt::virtual_key_code(c.keysym, true), c.num_lock_on);
    }
}

}  // namespace
