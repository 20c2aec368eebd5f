#include "shell/frm_onizleme.h"

#include "assets/assets.h"
#include "platform/subclass.h"
#include "shell/ekran_koru_yordam.h"

TFrmÖnizleme FrmÖnizleme;

namespace {

void set_up(rt::Label& label, float left, float top, double points, bool bold, rt::Rgb colour) {
    label.left = left;
    label.top = top;
    label.font = rt::Font{"Times New Roman", points, bold};
    label.fore_color = colour;
    label.transparent = true;
    label.auto_size = true;
}

}  // namespace

TFrmÖnizleme::TFrmÖnizleme()
    : rt::Form("FrmÖnizleme"),
      Picture1(this, this, "Picture1"),
      Label1_0(&Picture1, "Label1(0)", "Tel"),
      Label1_1(&Picture1, "Label1(1)", "vara"),
      Label1_2(this, "Label1(2)", ""),
      Label1_3(&Picture1, "Label1(3)", "Ekran Koruyucu"),
      Label1_4(&Picture1, "Label1(4)", "telvara.example"),
      Label1_5(&Picture1, "Label1(5)", "( Ver.1.0.0.3 )"),
      Timer1(this, "Timer1", 400, true) {
    caption = EkranKoruYordam::kCaption;
    border_style = rt::BorderStyle::Borderless;
    back_color = rt::kBlack;
    scale_mode = rt::ScaleMode::Twips;
    icon = rt::Picture(assets::icon());
    design_geometry(0, 0, 2400, 1800);
    Picture1.back_color = rt::kBlack;
    Picture1.scale_mode = rt::ScaleMode::Twips;
    Picture1.design_geometry(120, 0, 2055, 1680);
    set_up(Label1_0, 480, 0, 14.25, false, rt::kWhite);
    set_up(Label1_1, 480, 240, 14.25, false, rt::kWhite);
    set_up(Label1_3, 480, 720, 9.75, false, rt::kWhite);
    set_up(Label1_5, 600, 960, 9.75, false, rt::kWhite);
    set_up(Label1_4, 240, 1320, 14.25, true, rt::kRed);
    Timer1.on_timer = [this] { Timer1_Timer(); };
}

void TFrmÖnizleme::Form_Load() {
    using namespace EkranKoruYordam;
    subclass_preview(Picture1.hWnd());
    // A host that ended before we connected can leave an id that the server has since given
    // to us: it names no host but a window of ours, which never goes, so the watch would
    // never end the preview.
    if (rt::is_own_window(host_window)) host_window = 0;
    const BOOL measured = GetClientRect(host_window, &host_client_rect);
    Picture1.move(0, 0, static_cast<std::int32_t>((host_client_rect.right - host_client_rect.left) * twips_per_pixel_x),
                  static_cast<std::int32_t>((host_client_rect.bottom - host_client_rect.top) * twips_per_pixel_y));
    const HWND placed = SetParent(Picture1.hWnd(), host_window);
    // A card that is not in the host's box shows nowhere, while the host's window may live on:
    // the watch then ends the preview at its first tick, as when that window is gone.
    preview_attached = measured && placed ? -1 : 0;
}

void TFrmÖnizleme::Timer1_Timer() {
    if (IsWindow(EkranKoruYordam::host_window) == 0 || !EkranKoruYordam::preview_attached) unload();
}

void TFrmÖnizleme::Form_Unload(std::int16_t&) { EkranKoruYordam::restore_preview(Picture1.hWnd()); }

namespace EkranKoruYordam {

RECT host_client_rect{};
std::int16_t preview_attached = 0;
WNDPROC preview_old_proc = nullptr;

void subclass_preview(HWND window) { rt::subclass::keep(preview_old_proc, window, preview_proc); }

void restore_preview(HWND window) { rt::subclass::restore_and_forget(preview_old_proc, window); }

LRESULT preview_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!preview_old_proc) return 0;
    if (message == WM_CLOSE) {
        SetParent(FrmÖnizleme.Picture1.hWnd(), FrmÖnizleme.hWnd());
        preview_attached = 0;
        return 0;
    }
    return rt::subclass::forward(preview_old_proc, window, message, wparam, lparam);
}

}  // namespace EkranKoruYordam
