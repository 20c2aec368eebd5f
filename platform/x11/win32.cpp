// The table behind win32_api(): every entry starts as the X11 implementation of its call,
// filled by name from the one list in platform/win32.h.
#include "platform/win32.h"

#include "platform/x11/internal.h"

const Win32Api& win32_default_api() {
    static const Win32Api api{
#define TELVARA_WIN32_DEFAULT(name, implementation, result, params, args) .name = x11::implementation,
        TELVARA_WIN32_FUNCTIONS(TELVARA_WIN32_DEFAULT)
#undef TELVARA_WIN32_DEFAULT
    };
    return api;
}

Win32Api& win32_api() {
    static Win32Api api = win32_default_api();
    return api;
}
