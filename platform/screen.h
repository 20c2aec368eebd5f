// The screen of the form runtime: its size in pixels and twips, and the twips a pixel holds,
// 1440 / the logical dpi (96 unless the server's Xft.dpi says otherwise). The arithmetic is
// platform/screen.cpp; the size and the dpi come from the window system
// (platform/window_system.h), read from the server by platform/x11/screen.cpp.
#pragma once

namespace rt::Screen {

float TwipsPerPixelX();
float TwipsPerPixelY();
float Width();   // twips
float Height();  // twips
int width_pixels();
int height_pixels();
double dpi();

}  // namespace rt::Screen
