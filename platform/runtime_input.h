// What the form runtime offers the message loop (platform/x11/message_loop.cpp), and all the
// loop knows of it: the key and pointer messages come up with the shift state of their event,
// the loop asks when the next timer is due and lets the due ones tick, and asks whether a form
// is still loaded. Every other message the loop sends to the window's current procedure itself.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace rt::input {

// WM_KEYDOWN with the virtual-key code, or WM_MOUSEMOVE with the MK_* buttons and the point,
// to the window's current procedure. The shift state (1 Shift, 2 Ctrl, 4 Alt) is what the
// KeyDown and MouseMove events report for as long as that message is handled.
void key_down(HWND window, WPARAM virtual_key, std::int16_t shift);
void mouse_move(HWND window, WPARAM buttons, LPARAM point, std::int16_t shift);

// The shift state of the key or pointer message being handled; 0 outside one.
std::int16_t message_shift_state();

bool any_form_loaded();

// When the next tick of a running timer is due (platform/clock.h); infinity when none runs.
double next_timer_due_ms();

// Ticks every due timer of a loaded form once, the longest due first, for as long as
// input_waiting answers false: input goes before timers. Each tick runs guarded.
void run_due_timers(bool (*input_waiting)());

}  // namespace rt::input
