// The integer types of the window-manager interface that the system was written against.
// A window handle is an X window id (32 bits).
#pragma once

#include <cstdint>

using HWND = std::uint32_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
