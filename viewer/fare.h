// The cursor modules of the viewer: Fare holds the shared cursor point of mouse look and moves
// the cursor; FareGösterGizle hides and shows it; FareÖğren reads it one coordinate at a time.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/win32.h"

namespace Fare {
extern POINT cursor_point;
void read_cursor_point();
void move_cursor(const std::int32_t& x, const std::int32_t& y);
}  // namespace Fare

namespace FareGösterGizle {
void hide_mouse_cursor();
void show_mouse_cursor();
}  // namespace FareGösterGizle

namespace FareÖğren {
extern POINT probe_point;
extern std::optional<std::int32_t> probe_result;  // empty until the first reading
std::int32_t cursor_x();
std::int32_t cursor_y();
}  // namespace FareÖğren
