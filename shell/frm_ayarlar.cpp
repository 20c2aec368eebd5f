#include "shell/frm_ayarlar.h"

#include "assets/assets.h"
#include "shell/ekran_koru_yordam.h"

TFrmAyarlar FrmAyarlar;

TFrmAyarlar::TFrmAyarlar() : rt::Form("FrmAyarlar"), Picture1(this, this, "Picture1") {
    caption = EkranKoruYordam::kCaption;
    border_style = rt::BorderStyle::FixedSingle;
    back_color = rt::kWhite;
    start_centered = true;
    icon = rt::Picture(assets::icon());
    scale_mode = rt::ScaleMode::Twips;
    design_geometry(0, 0, 9750, 3615);  // the client area, in twips
    Picture1.back_color = rt::kWhite;
    Picture1.picture = rt::Picture(assets::help_picture());
    Picture1.scale_mode = rt::ScaleMode::Twips;
    Picture1.design_geometry(0, 0, 9735, 3615);
}
