// Mouse look: the view turns by an eighth of a degree per pixel that the cursor moved, working
// on the cursor point read at the end of the previous step (so it follows one event late), and
// the cursor goes back to the centre when it comes within five pixels of an edge.
#include <exception>

#include "platform/numeric.h"
#include "viewer/fare.h"
#include "viewer/form1.h"

void TForm1::opengl_hareket(std::int32_t& x, std::int32_t& y) {
    const double W = scale_width();
    const double H = scale_height();
    rotation_y = static_cast<float>(rotation_y - (static_cast<double>(last_cursor_x) - x) / 8);
    rotation_x = static_cast<float>(rotation_x - (static_cast<double>(last_cursor_y) - y) / 8);
    auto recentre = [&] {
        std::int32_t centre_x = rt::to_int32(W / 2);
        std::int32_t centre_y = rt::to_int32(H / 2);
        SetCursorPos(centre_x, centre_y);
        x = centre_x;
        y = centre_y;
    };
    if (x < 5 || x > W - 5) recentre();
    if (y < 5 || y > H - 5) recentre();
    last_cursor_x = static_cast<float>(x);
    last_cursor_y = static_cast<float>(y);
    quick_redraw();
    Fare::read_cursor_point();
}

void TForm1::mouse_move_handler() {
    // Each action on its own: a failed step still lets the count go back to 0.
    try {
        opengl_hareket(Fare::cursor_point.x, Fare::cursor_point.y);
    } catch (const std::exception&) {
    }
    tour_counter = 0;
}
