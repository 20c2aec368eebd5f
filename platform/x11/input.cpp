// Keyboard and pointer: X key symbols to the system's virtual-key codes, the cursor's display
// count and position, and hotkeys as passive grabs on the root window.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <vector>

#include "platform/x11/internal.h"

namespace x11 {
namespace {

struct HotKey {
    HWND window;
    int id;
    UINT modifiers;  // MOD_*
    KeyCode keycode;
};
std::vector<HotKey> g_hotkeys;

int g_cursor_count = 0;
Cursor g_blank_cursor = 0;

KeySym keysym_of_virtual_key(UINT vk) {
    switch (vk) {
        case VK_SNAPSHOT: return XK_Print;
        case VK_ESCAPE: return XK_Escape;
        case VK_PAUSE: return XK_Pause;
        case VK_SCROLL: return XK_Scroll_Lock;
        default: break;
    }
    if (vk >= VK_F1 && vk <= VK_F12) return XK_F1 + (vk - VK_F1);
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    return NoSymbol;
}

// A flag of one set and the flag that stands for it in another; the three sets below are
// the translations between X's modifier and button state and the system's.
struct FlagPair {
    unsigned from, to;
};

template <std::size_t N>
unsigned translate_flags(unsigned flags, const FlagPair (&pairs)[N]) {
    unsigned result = 0;
    for (const FlagPair& pair : pairs)
        if (flags & pair.from) result |= pair.to;
    return result;
}

constexpr FlagPair kHotKeyModifiers[] = {
    {MOD_ALT, Mod1Mask}, {MOD_CONTROL, ControlMask}, {MOD_SHIFT, ShiftMask}, {MOD_WIN, Mod4Mask}};
constexpr FlagPair kShiftStates[] = {{ShiftMask, 1}, {ControlMask, 2}, {Mod1Mask, 4}};
constexpr FlagPair kMouseKeys[] = {{Button1Mask, MK_LBUTTON}, {Button3Mask, MK_RBUTTON}, {Button2Mask, MK_MBUTTON},
                                   {ShiftMask, MK_SHIFT},     {ControlMask, MK_CONTROL}};

unsigned x_modifiers_of(UINT modifiers) { return translate_flags(modifiers, kHotKeyModifiers); }

// Caps Lock and Num Lock must not defeat a hotkey, so each grab comes in these variants.
constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned kRelevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

Cursor blank_cursor(Display* d) {
    if (!g_blank_cursor) {
        char zero = 0;
        Pixmap empty = XCreateBitmapFromData(d, DefaultRootWindow(d), &zero, 1, 1);
        XColor black{};
        g_blank_cursor = XCreatePixmapCursor(d, empty, empty, &black, &black, 0, 0);
        XFreePixmap(d, empty);
    }
    return g_blank_cursor;
}

void apply_cursor_to(WindowRecord& r, void*) { apply_cursor(r); }

}  // namespace

int virtual_key_of(XKeyEvent& event) {
    // The unshifted symbol: the shift state never changes which key it is.
    KeySym sym = XLookupKeysym(&event, 0);
    if (sym >= XK_a && sym <= XK_z) return static_cast<int>('A' + (sym - XK_a));
    if (sym >= XK_0 && sym <= XK_9) return static_cast<int>('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F24) return static_cast<int>(VK_F1 + (sym - XK_F1));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<int>(VK_NUMPAD0 + (sym - XK_KP_0));
    switch (sym) {
        case XK_BackSpace: return VK_BACK;
        case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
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

std::int16_t shift_state_of(unsigned state) { return static_cast<std::int16_t>(translate_flags(state, kShiftStates)); }

WPARAM button_state(unsigned state) { return translate_flags(state, kMouseKeys); }

bool hotkey_message(const XKeyEvent& event, HWND* window, WPARAM* id, LPARAM* lparam) {
    for (const HotKey& h : g_hotkeys) {
        if (h.keycode != event.keycode) continue;
        if ((event.state & kRelevant) != x_modifiers_of(h.modifiers)) continue;
        *window = h.window;
        *id = static_cast<WPARAM>(h.id);
        KeySym sym = XkbKeycodeToKeysym(event.display, static_cast<KeyCode>(event.keycode), 0, 0);
        LPARAM vk = sym == XK_Print ? VK_SNAPSHOT : 0;
        *lparam = static_cast<LPARAM>(h.modifiers) | (vk << 16);
        return true;
    }
    return false;
}

BOOL register_hot_key(HWND window, int id, UINT modifiers, UINT virtual_key) {
    Display* d = require_display();
    if (!find_record(window)) return 0;
    for (const HotKey& h : g_hotkeys)
        if (h.window == window && h.id == id) return 0;  // the id is taken on this window
    KeySym sym = keysym_of_virtual_key(virtual_key);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) return 0;
    unsigned mask = x_modifiers_of(modifiers);
    trap_errors_begin();
    for (unsigned lock : kLockVariants)
        XGrabKey(d, code, mask | lock, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
    int error = trap_errors_end();
    if (error) {
        // Another client holds the combination: take back whatever variants we did get.
        trap_errors_begin();
        for (unsigned lock : kLockVariants) XUngrabKey(d, code, mask | lock, DefaultRootWindow(d));
        trap_errors_end();
        return 0;
    }
    g_hotkeys.push_back({window, id, modifiers, code});
    return 1;
}

int show_cursor(BOOL show) {
    g_cursor_count += show ? 1 : -1;
    for_each_record_fn(apply_cursor_to, nullptr);
    if (Display* d = display()) XFlush(d);
    return g_cursor_count;
}

int cursor_display_count() { return g_cursor_count; }

void apply_cursor(WindowRecord& r) {
    if (r.destroyed) return;
    Display* d = display();
    if (!d) return;
    // A child without a pointer of its own inherits its form's, so hiding the forms' cursor
    // hides it over every control.
    if (r.blank_pointer || (r.top_level && g_cursor_count < 0))
        XDefineCursor(d, r.id, blank_cursor(d));
    else
        XUndefineCursor(d, r.id);
}

BOOL get_cursor_pos(POINT* point) {
    Display* d = display();
    if (!d || !point) return 0;
    Window root_return = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root_return, &child, &root_x, &root_y, &x, &y, &mask))
        return 0;
    point->x = root_x;
    point->y = root_y;
    return 1;
}

BOOL set_cursor_pos(int x, int y) {
    Display* d = display();
    if (!d) return 0;
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XFlush(d);
    return 1;
}

}  // namespace x11
