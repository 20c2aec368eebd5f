// The cursor modules: the shared cursor point of mouse look and the small cursor operations
// the viewer offers.
#include "viewer/fare.h"

namespace Fare {

POINT cursor_point{};

void read_cursor_point() { GetCursorPos(&cursor_point); }

void move_cursor(const std::int32_t& x, const std::int32_t& y) {
    [[maybe_unused]] std::optional<std::int32_t> result = SetCursorPos(x, y);
}

}  // namespace Fare

namespace FareGösterGizle {

void hide_mouse_cursor() { ShowCursor(0); }
void show_mouse_cursor() { ShowCursor(-1); }  // the runtime's true: all bits set

}  // namespace FareGösterGizle

namespace FareÖğren {

POINT probe_point{};
std::optional<std::int32_t> probe_result;

std::int32_t cursor_x() {
    probe_result = GetCursorPos(&probe_point);
    return probe_point.x;
}

std::int32_t cursor_y() {
    probe_result = GetCursorPos(&probe_point);
    return probe_point.y;
}

}  // namespace FareÖğren
