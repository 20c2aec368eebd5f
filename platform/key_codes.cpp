// The key symbol to virtual-key table. The keypad is the one place where the symbol alone does
// not tell the code: its first level holds the navigation symbols, and Num Lock makes the same
// keys the digits and the decimal key, as on the system.
#include "platform/key_codes.h"

#include <X11/keysym.h>

#include "platform/win32.h"

namespace rt {
namespace {

// The digit or decimal code of a keypad key while Num Lock is on; 0 for any other symbol.
int keypad_digit_code(unsigned long keysym) {
    switch (keysym) {
        case XK_KP_Insert: return VK_NUMPAD0;
        case XK_KP_End: return VK_NUMPAD0 + 1;
        case XK_KP_Down: return VK_NUMPAD0 + 2;
        case XK_KP_Next: return VK_NUMPAD0 + 3;
        case XK_KP_Left: return VK_NUMPAD0 + 4;
        case XK_KP_Begin: return VK_NUMPAD0 + 5;
        case XK_KP_Right: return VK_NUMPAD0 + 6;
        case XK_KP_Home: return VK_NUMPAD0 + 7;
        case XK_KP_Up: return VK_NUMPAD0 + 8;
        case XK_KP_Prior: return VK_NUMPAD0 + 9;
        case XK_KP_Delete: return VK_DECIMAL;
        default: return 0;
    }
}

}  // namespace

int virtual_key_code(unsigned long sym, bool num_lock) {
    if (num_lock) {
        if (int digit = keypad_digit_code(sym)) return digit;
    }
    if (sym >= XK_a && sym <= XK_z) return static_cast<int>('A' + (sym - XK_a));
    if (sym >= XK_0 && sym <= XK_9) return static_cast<int>('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F24) return static_cast<int>(VK_F1 + (sym - XK_F1));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<int>(VK_NUMPAD0 + (sym - XK_KP_0));
    switch (sym) {
        case XK_BackSpace: return VK_BACK;
        case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
        case XK_KP_Begin: return VK_CLEAR;
        case XK_Return: case XK_KP_Enter: return VK_RETURN;
        case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
        case XK_Control_L: case XK_Control_R: return VK_CONTROL;
        case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return VK_MENU;
        case XK_Pause: return VK_PAUSE;
        case XK_Caps_Lock: return VK_CAPITAL;
        case XK_Escape: return VK_ESCAPE;
        case XK_space: return VK_SPACE;
        case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
        case XK_Next: case XK_KP_Next: return VK_NEXT;
        case XK_End: case XK_KP_End: return VK_END;
        case XK_Home: case XK_KP_Home: return VK_HOME;
        case XK_Left: case XK_KP_Left: return VK_LEFT;
        case XK_Up: case XK_KP_Up: return VK_UP;
        case XK_Right: case XK_KP_Right: return VK_RIGHT;
        case XK_Down: case XK_KP_Down: return VK_DOWN;
        case XK_Print: return VK_SNAPSHOT;
        case XK_Insert: case XK_KP_Insert: return VK_INSERT;
        case XK_Delete: case XK_KP_Delete: return VK_DELETE;
        case XK_Super_L: return VK_LWIN;
        case XK_KP_Multiply: return VK_MULTIPLY;
        case XK_KP_Add: return VK_ADD;
        case XK_KP_Subtract: return VK_SUBTRACT;
        case XK_KP_Decimal: return VK_DECIMAL;
        case XK_KP_Divide: return VK_DIVIDE;
        case XK_Num_Lock: return VK_NUMLOCK;
        case XK_Scroll_Lock: return VK_SCROLL;
        // The OEM keys of a US layout, by their unshifted symbols.
        case XK_semicolon: return 0xBA;
        case XK_equal: return 0xBB;
        case XK_comma: return 0xBC;
        case XK_minus: return 0xBD;
        case XK_period: return 0xBE;
        case XK_slash: return 0xBF;
        case XK_grave: return 0xC0;
        case XK_bracketleft: return 0xDB;
        case XK_backslash: return 0xDC;
        case XK_bracketright: return 0xDD;
        case XK_apostrophe: return 0xDE;
        default: return 0;
    }
}

}  // namespace rt
