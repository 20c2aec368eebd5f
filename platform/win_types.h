// The integer types that the system's platform calls are declared with: a window handle is
// an X window id, the others are the fixed-width integers that the callers rely on. Nothing
// else lives here.
#pragma once

#include <cstdint>

using HWND = std::uint32_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
