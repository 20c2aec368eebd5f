// EkranKoruYordam: the program's start-up. Main reads the switch with which the screen-saver
// host started the program and starts the viewer, the configure dialog, the preview or the
// password change; the module also holds the preview's state.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "viewer/caption.h"

namespace EkranKoruYordam {

using ::kCaption;  // the forms' caption, the key of the single-instance test

extern HWND host_window;
extern std::int16_t twips_per_pixel_x;
extern std::int16_t twips_per_pixel_y;

void Main();
std::int16_t is_first_instance(const std::string& caption);
void change_saver_password();

// The host window handle of "/P" and "/A": the argument text less its first two characters,
// read as a number, to the nearest 32-bit integer (outside that range: Overflow).
HWND read_host_window(const std::string& argument_text);

// The preview in the host's preview box.
extern RECT host_client_rect;
extern std::int16_t preview_attached;
extern WNDPROC preview_old_proc;
void subclass_preview(HWND window);
LRESULT preview_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void restore_preview(HWND window);

}  // namespace EkranKoruYordam
