// Start-up and the command-line modes.
#include "shell/ekran_koru_yordam.h"

#include <cctype>

#include "platform/app.h"
#include "platform/forms.h"
#include "platform/numeric.h"
#include "platform/screensaver_password.h"
#include "shell/frm_ayarlar.h"
#include "shell/frm_onizleme.h"
#include "viewer/form1.h"

namespace EkranKoruYordam {

HWND host_window = 0;
std::int16_t twips_per_pixel_x = 0;
std::int16_t twips_per_pixel_y = 0;

HWND read_host_window(const std::string& argument_text) {
    std::string handle_text = argument_text.size() > 2 ? argument_text.substr(2) : std::string();
    return static_cast<HWND>(rt::to_int32(rt::val(handle_text)));
}

std::int16_t is_first_instance(const std::string& caption) {
    return FindWindowA(nullptr, caption.c_str()) == 0 ? -1 : 0;
}

void Main() {
    twips_per_pixel_x = rt::to_int16(rt::Screen::TwipsPerPixelX());
    twips_per_pixel_y = rt::to_int16(rt::Screen::TwipsPerPixelY());
    const std::string argument_text = rt::App::Command();
    std::string mode = argument_text.substr(0, 2);
    for (char& c : mode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (mode.empty()) mode = "/S";
    // Copies started at the same moment all pass the caption search before any of them has
    // made its captioned form: a copy that goes on claims the display first. Only a viewer is
    // refused by a claim that another copy holds, as only a viewer is refused by the caption;
    // a dialog or a preview still takes the claim when it is free, so that a viewer starting
    // beside it ends as it would on finding its caption.
    if (mode == "/C") {
        ClaimInstance();
        FrmAyarlar.show();
    } else if (mode == "/S") {
        if (!is_first_instance(kCaption)) return;
        if (!ClaimInstance()) return;
        Form1.show();
    } else if (mode == "/P") {
        host_window = read_host_window(argument_text);
        ClaimInstance();
        FrmÖnizleme.load();
    } else if (mode == "/A") {
        change_saver_password();
    }
}

}  // namespace EkranKoruYordam

namespace EkranKoruYordam {

void change_saver_password() {
    host_window = read_host_window(rt::App::Command());
    PwdChangePasswordA("SCRSAVE", host_window, 0, 0);
}

}  // namespace EkranKoruYordam
