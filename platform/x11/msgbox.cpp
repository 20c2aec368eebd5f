// The message box, on the dialog toolkit.
#include "platform/msgbox.h"

#include "platform/app.h"
#include "platform/x11/dialog.h"

namespace rt {
namespace {

x11::dialog::Icon icon_of(int buttons) {
    switch (buttons & 0x70) {
    case 16: return x11::dialog::Icon::critical;
    case 48: return x11::dialog::Icon::exclamation;
    case 64: return x11::dialog::Icon::information;
    default: return x11::dialog::Icon::none;
    }
}

}  // namespace

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
    x11::dialog::message(prompt, icon_of(buttons), title.empty() ? App::Title() : title, None);
    return 1;  // vbOK
}

}  // namespace rt
