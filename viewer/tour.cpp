// The scripted tour and the active-window watch, both driven by the ticks of Timer1. The tour
// is a table of count ranges (both bounds inclusive, so a border count runs two rows, each
// with its own redraw); any input that sets the count back to 0 starts the wait over.
#include "platform/app.h"
#include "platform/numeric.h"
#include "viewer/form1.h"
#include "viewer/glinicializace.h"

namespace GLdeklarace {
HWND active_window = 0;
}

namespace {

enum class Turned { FieldOfView, RotationX, RotationY };

struct TourRow {
    int first, last;
    Turned variable;
    double step;
};

constexpr TourRow kTour[] = {
    {250, 275, Turned::FieldOfView, +0.6},
    {275, 300, Turned::FieldOfView, -0.6},
    {300, 600, Turned::RotationY, -0.2},
    {600, 900, Turned::RotationX, -0.2},
    {900, 1200, Turned::RotationY, +0.1},
    {1200, 1500, Turned::RotationY, +0.1},
    {1500, 1800, Turned::RotationX, -0.2},
    {1800, 2100, Turned::RotationX, -0.1},
    {2100, 2400, Turned::RotationY, +0.2},
    {2400, 2900, Turned::RotationX, +0.4},
    {2900, 3500, Turned::RotationY, +0.4},
};

constexpr int kLoopEnd = 3500;
constexpr int kLoopRestart = 300;

}  // namespace

void TForm1::Timer1_Timer() {
    Picture1.set_focus();
    tour_counter = tour_counter.value_or(0) + 1;

    if (GLdeklarace::active_window == 0) {
        GLdeklarace::active_window = GetActiveWindow();
    } else if (GetActiveWindow() != GLdeklarace::active_window) {
        rt::App::End(0);
    }

    const int count = *tour_counter;
    for (const TourRow& row : kTour) {
        if (count < row.first || count > row.last) continue;
        switch (row.variable) {
            case Turned::FieldOfView:
                // Whole degrees: the 0.6 step rounds to one degree a tick.
                field_of_view = rt::to_int32(static_cast<double>(field_of_view) + row.step);
                if (row.step > 0 && field_of_view > 120) field_of_view = 120;
                if (row.step < 0 && field_of_view < 60) field_of_view = 60;
                full_redraw();
                break;
            case Turned::RotationX:
                rotation_x = static_cast<float>(static_cast<double>(rotation_x) + row.step);
                quick_redraw();
                break;
            case Turned::RotationY:
                rotation_y = static_cast<float>(static_cast<double>(rotation_y) + row.step);
                quick_redraw();
                break;
        }
    }

    if (*tour_counter >= kLoopEnd) tour_counter = kLoopRestart;
}
