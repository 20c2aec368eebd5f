// The screen's twips: a twip is a 1440th of an inch, so a pixel holds 1440 / dpi of them, kept
// as the single the runtime reports. No X server here: the window system has the size and dpi.
#include "platform/screen.h"

#include "platform/window_system.h"

namespace rt::Screen {

double dpi() { return window_system().dpi(); }
float TwipsPerPixelX() { return static_cast<float>(1440.0 / dpi()); }
float TwipsPerPixelY() { return static_cast<float>(1440.0 / dpi()); }
int width_pixels() { return window_system().screen_width(); }
int height_pixels() { return window_system().screen_height(); }
float Width() { return static_cast<float>(width_pixels() * static_cast<double>(TwipsPerPixelX())); }
float Height() { return static_cast<float>(height_pixels() * static_cast<double>(TwipsPerPixelY())); }

}  // namespace rt::Screen
