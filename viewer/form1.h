// Form1, the viewer: the full-screen window filled by the OpenGL picture box, with the view
// state that the camera, the tour, the mouse, the wheel and the keys share, and the procedures
// that turn that state into pictures. One global instance, as the form runtime had it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/forms.h"

class TForm1 : public rt::Form {
public:
    TForm1();

    // Controls, in the order of their containers.
    rt::PictureBox Picture1;
    rt::PictureBox Picture2;
    rt::PictureBox Foto_Buyuk;
    rt::PictureBox Foto_Kucuk;
    rt::PictureBox Foto_Orta_Mesaj;
    rt::PictureBox Foto_Dusuk_Mesaj;
    rt::Label Label1;
    rt::Timer Timer1;
    rt::Timer Timer2;

    // View state.
    std::int32_t field_of_view = 0;
    float sphere_scale = 0;
    float rotation_x = 0, rotation_y = 0, rotation_z = 0;
    float eye_x = 0, eye_y = 0, eye_z = 0;
    float target_x = 0, target_y = 0, target_z = 0;
    float last_cursor_x = 0, last_cursor_y = 0;
    std::optional<std::int32_t> tour_counter;  // empty counts as 0
    std::vector<std::int32_t> texture_names;
    std::array<float, 4> light_params{};

    // Events of the form.
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Deactivate() override;
    void Form_Resize() override;
    void Form_Unload(std::int16_t& cancel) override;
    void Form_Terminate() override;
    void Timer1_Timer();
    void Timer2_Timer();
    void Picture1_Paint();

    // OpenGL set-up and drawing.
    void opengl_ayarlar1();
    void otoc();
    void Pohled();
    void kamera();
    void Objekt();
    bool LoadGLTextures();
    void full_redraw();
    void quick_redraw();

    // Input.
    void opengl_hareket(std::int32_t& x, std::int32_t& y);
    void scroll_move(std::int32_t wparam);
    void key_isle(std::int16_t& key_code);

    // Installation as a screen saver.
    void ekran_koruyucu_yap();

private:
    void load_model_view();
    void mouse_move_handler();
    void show_help_picture();
    void lighting_preset(int key);
};

extern TForm1 Form1;

// The orderly end of the viewer: window procedures restored, cursor shown, program ended.
[[noreturn]] void viewer_teardown();

// The scratch bitmap of the texture loader, directly under the root of drive C:.
inline constexpr const char* kScratchFolder = "C:\\TelvaraPanorama";
inline constexpr const char* kScratchFile = "C:\\TelvaraPanorama\\panorama.bmp";
// How long the loader waits for another copy's round trip through the scratch file: a few
// round trips' worth on a slow machine. Past it, the holder is stuck, and a viewer without the
// panorama is better than one that never shows.
inline constexpr std::chrono::milliseconds kScratchLockWait{5000};
