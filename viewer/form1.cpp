// The viewer window's life cycle: the form and its controls as stored, the Load, Activate and
// Resize events that bring it up and lay it out, the banner timer, and the orderly end.
#include "viewer/form1.h"

#include "assets/assets.h"
#include "platform/app.h"
#include "viewer/caption.h"
#include "viewer/glinicializace.h"
#include "viewer/install.h"
#include "viewer/prnscr.h"

TForm1 Form1;

TForm1::TForm1()
    : rt::Form("Form1"),
      Picture1(this, this, "Picture1"),
      Picture2(this, this, "Picture2"),
      Foto_Buyuk(this, &Picture1, "Foto_Buyuk"),
      Foto_Kucuk(this, &Picture1, "Foto_Kucuk"),
      Foto_Orta_Mesaj(this, &Picture1, "Foto_Orta_Mesaj"),
      Foto_Dusuk_Mesaj(this, &Picture1, "Foto_Dusuk_Mesaj"),
      Label1(this, "Label1", "F1 = Yardım - F10 Çıkış"),
      Timer1(this, "Timer1", 1, true),
      Timer2(this, "Timer2", 5000, true) {
    caption = kCaption;
    maximized = true;
    border_style = rt::BorderStyle::Borderless;
    scale_mode = rt::ScaleMode::Pixels;
    icon = rt::Picture(assets::icon());

    Picture1.move(0, 0, 640, 480);
    Picture1.no_pointer = true;
    Picture1.opengl_format = GLinicializace::requested_pixel_format();
    Picture1.on_paint = [this] { Picture1_Paint(); };

    Picture2.picture = rt::Picture(assets::help_picture());
    Picture2.border_style = rt::BorderStyle::FixedSingle;
    Picture2.move(0, 0, 650, 290);
    Picture2.set_visible(false);

    Foto_Buyuk.picture = rt::Picture(assets::foto_buyuk());
    Foto_Kucuk.picture = rt::Picture(assets::foto_kucuk());
    Foto_Orta_Mesaj.picture = rt::Picture(assets::foto_orta_mesaj());
    Foto_Dusuk_Mesaj.picture = rt::Picture(assets::foto_dusuk_mesaj());
    for (rt::PictureBox* banner : {&Foto_Orta_Mesaj, &Foto_Dusuk_Mesaj}) {
        banner->border_style = rt::BorderStyle::FixedSingle;
        banner->move(0, 0, 610, 80);
    }
    for (rt::PictureBox* box : {&Foto_Buyuk, &Foto_Kucuk, &Foto_Orta_Mesaj, &Foto_Dusuk_Mesaj})
        box->set_visible(false);

    // The label lies on the form's own surface; its place is stored in twips, as the form's.
    Label1.design_position(0, 120);
    Label1.fore_color = rt::kBlack;

    // The six boxes share one key handler and one mouse-move handler.
    for (rt::PictureBox* box : {&Picture1, &Picture2, &Foto_Buyuk, &Foto_Kucuk, &Foto_Orta_Mesaj, &Foto_Dusuk_Mesaj}) {
        box->scale_mode = rt::ScaleMode::Pixels;
        box->on_key_down = [this](std::int16_t& key_code, std::int16_t) { key_isle(key_code); };
        box->on_mouse_move = [this](std::int16_t, std::int16_t, float, float) { mouse_move_handler(); };
    }

    Timer1.on_timer = [this] { Timer1_Timer(); };
    Timer2.on_timer = [this] { Timer2_Timer(); };
}

void TForm1::Form_Load() {
    set_height(0);
    set_width(0);
    eye_x = 0;
    eye_y = 0;
    eye_z = 18;
    field_of_view = 100;
    opengl_ayarlar1();
    GLinicializace::subclass_wheel(Picture1.hWnd());
    rt::App::set_TaskVisible(false);
    PrnScr::guard_print_screen(hWnd());
    ShowCursor(0);
    float screen_width = rt::Screen::Width();
    float screen_height = rt::Screen::Height();
    move(0, 0, screen_width, screen_height);
}

void TForm1::Form_Activate() {
    SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Picture1.set_focus();
}

void TForm1::Form_Resize() {
    Picture1.set_width(scale_width());
    Picture1.set_height(scale_height());
    full_redraw();
    // Each expression reads the form afresh, in double precision, and is set as a single.
    Foto_Dusuk_Mesaj.set_left(scale_width() / 2.0 - 305);
    Foto_Dusuk_Mesaj.set_top(scale_height() / 2.0 - 40);
    Foto_Dusuk_Mesaj.set_width(610);
    Foto_Dusuk_Mesaj.set_height(80);
    Foto_Orta_Mesaj.set_left(scale_width() / 2.0 - 305);
    Foto_Orta_Mesaj.set_top(scale_height() / 2.0 - 40);
    Foto_Orta_Mesaj.set_width(610);
    Foto_Orta_Mesaj.set_height(80);
}

void TForm1::Form_Deactivate() { viewer_teardown(); }
void TForm1::Form_Unload(std::int16_t&) { viewer_teardown(); }
void TForm1::Form_Terminate() { viewer_teardown(); }

void TForm1::Timer2_Timer() {
    Foto_Orta_Mesaj.set_visible(false);
    Foto_Dusuk_Mesaj.set_visible(false);
    Timer2.set_enabled(false);
    Timer1.set_enabled(true);
    Picture1.set_focus();
}

void viewer_teardown() {
    GLinicializace::restore_wheel(Form1.Picture1.hWnd());
    PrnScr::restore_print_screen();
    ShowCursor(1);
    rt::App::End(0);
}

void TForm1::ekran_koruyucu_yap() { viewer::ekran_koruyucu_yap(); }
