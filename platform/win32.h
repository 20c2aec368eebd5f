// The window-manager, GDI and WGL calls that the viewer and the shell make, with the names,
// arguments and results that their callers rely on, implemented by our layer on X11 and GLX
// (platform/x11/). Every call goes through one table of function pointers, win32_api(), so
// that a test can record or answer a call; the defaults are the real implementations.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

using UINT = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using WPARAM = std::uint32_t;
using LPARAM = std::int32_t;
using LRESULT = std::int32_t;
using HDC = HWND;        // a device context is the window that draws
using HGLRC = std::uint32_t;
using HPALETTE = std::uint32_t;

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Messages
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_HOTKEY = 0x0312;

constexpr int WHEEL_DELTA = 120;
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Virtual-key codes
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;

// Hotkey modifiers
constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;

// Window procedures and placement
constexpr int GWL_WNDPROC = -4;
constexpr HWND HWND_TOPMOST = static_cast<HWND>(-1);
constexpr HWND HWND_NOTOPMOST = static_cast<HWND>(-2);
constexpr HWND HWND_TOP = 0;
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Pixel formats and palettes
constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_STEREO = 0x00000002;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_DRAW_TO_BITMAP = 0x00000008;
constexpr DWORD PFD_SUPPORT_GDI = 0x00000010;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr DWORD PFD_GENERIC_FORMAT = 0x00000040;
constexpr DWORD PFD_NEED_PALETTE = 0x00000080;
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_TYPE_COLORINDEX = 1;
constexpr BYTE PFD_MAIN_PLANE = 0;

struct PIXELFORMATDESCRIPTOR {
    WORD nSize = 0;
    WORD nVersion = 0;
    DWORD dwFlags = 0;
    BYTE iPixelType = 0;
    BYTE cColorBits = 0;
    BYTE cRedBits = 0;
    BYTE cRedShift = 0;
    BYTE cGreenBits = 0;
    BYTE cGreenShift = 0;
    BYTE cBlueBits = 0;
    BYTE cBlueShift = 0;
    BYTE cAlphaBits = 0;
    BYTE cAlphaShift = 0;
    BYTE cAccumBits = 0;
    BYTE cAccumRedBits = 0;
    BYTE cAccumGreenBits = 0;
    BYTE cAccumBlueBits = 0;
    BYTE cAccumAlphaBits = 0;
    BYTE cDepthBits = 0;
    BYTE cStencilBits = 0;
    BYTE cAuxBuffers = 0;
    BYTE iLayerType = 0;
    BYTE bReserved = 0;
    DWORD dwLayerMask = 0;
    DWORD dwVisibleMask = 0;
    DWORD dwDamageMask = 0;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};
// Room for 256 entries, the most a palette of this system holds.
struct LOGPALETTE {
    WORD palVersion = 0;
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[256] = {};
};

// The calls, one line each: the name, the name of its X11/GLX implementation (namespace x11,
// platform/x11/internal.h), the result, the parameters and the arguments that hand them on.
// This one list makes the table, the wrappers below, the implementations' declarations, the
// default table and the tests' replacement hooks, so none of them can drift from another.
// ClaimInstance is no system call: this copy's claim on its screen, taken at most once and held
// until the process ends; 1 when this copy holds it, 0 when another copy does.
#define TELVARA_WIN32_FUNCTIONS(X)                                                                  \
    X(SetWindowLongA, set_window_long, WNDPROC, (HWND window, int index, WNDPROC procedure),        \
      (window, index, procedure))                                                                   \
    X(CallWindowProcA, call_window_proc, LRESULT,                                                   \
      (WNDPROC procedure, HWND window, UINT message, WPARAM wparam, LPARAM lparam),                 \
      (procedure, window, message, wparam, lparam))                                                 \
    X(FindWindowA, find_window, HWND, (const char* class_name, const char* window_name),            \
      (class_name, window_name))                                                                    \
    X(SetParent, set_parent, HWND, (HWND child, HWND new_parent), (child, new_parent))              \
    X(GetClientRect, get_client_rect, BOOL, (HWND window, RECT* rect), (window, rect))              \
    X(IsWindow, is_window, BOOL, (HWND window), (window))                                           \
    X(SetWindowPos, set_window_pos, BOOL,                                                           \
      (HWND window, HWND insert_after, int x, int y, int cx, int cy, UINT flags),                   \
      (window, insert_after, x, y, cx, cy, flags))                                                  \
    X(GetActiveWindow, get_active_window, HWND, (), ())                                             \
    X(ShowCursor, show_cursor, int, (BOOL show), (show))                                            \
    X(GetCursorPos, get_cursor_pos, BOOL, (POINT* point), (point))                                  \
    X(SetCursorPos, set_cursor_pos, BOOL, (int x, int y), (x, y))                                   \
    X(RegisterHotKey, register_hot_key, BOOL, (HWND window, int id, UINT modifiers, UINT virtual_key), \
      (window, id, modifiers, virtual_key))                                                         \
    X(ChoosePixelFormat, choose_pixel_format, int, (HDC dc, const PIXELFORMATDESCRIPTOR* descriptor), \
      (dc, descriptor))                                                                             \
    X(SetPixelFormat, set_pixel_format, BOOL,                                                       \
      (HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor), (dc, format, descriptor))      \
    X(GetPixelFormat, get_pixel_format, int, (HDC dc), (dc))                                        \
    X(DescribePixelFormat, describe_pixel_format, int,                                              \
      (HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* descriptor), (dc, format, size, descriptor)) \
    X(wglCreateContext, wgl_create_context, HGLRC, (HDC dc), (dc))                                  \
    X(wglMakeCurrent, wgl_make_current, BOOL, (HDC dc, HGLRC context), (dc, context))               \
    X(SwapBuffers, swap_buffers, BOOL, (HDC dc), (dc))                                              \
    X(CreatePalette, create_palette, HPALETTE, (const LOGPALETTE* palette), (palette))              \
    X(SelectPalette, select_palette, HPALETTE, (HDC dc, HPALETTE palette, BOOL force_background),   \
      (dc, palette, force_background))                                                              \
    X(RealizePalette, realize_palette, UINT, (HDC dc), (dc))                                        \
    X(ClaimInstance, claim_instance, BOOL, (), ())

struct Win32Api {
#define TELVARA_WIN32_MEMBER(name, implementation, result, params, args) result(*name) params = nullptr;
    TELVARA_WIN32_FUNCTIONS(TELVARA_WIN32_MEMBER)
#undef TELVARA_WIN32_MEMBER
};

// The table in use; its entries start as the real implementations.
Win32Api& win32_api();
// The real implementations, for a test that replaced an entry and wants to forward.
const Win32Api& win32_default_api();

#define TELVARA_WIN32_WRAPPER(name, implementation, result, params, args) \
    inline result name params { return win32_api().name args; }
TELVARA_WIN32_FUNCTIONS(TELVARA_WIN32_WRAPPER)
#undef TELVARA_WIN32_WRAPPER
