// The message box, on the dialog toolkit; the title comes from the application title when the
// caller gives none.
#include "platform/msgbox.h"

#include <cerrno>

#include "platform/x11/dialog.h"

namespace rt {
namespace {

std::string executable_title() {
    std::string name = program_invocation_short_name;
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::function<std::string()>& title_provider() {
    static std::function<std::string()> provider = executable_title;
    return provider;
}

x11::dialog::Icon icon_of(int buttons) {
    switch (buttons & 0x70) {
    case vbCritical: return x11::dialog::Icon::critical;
    case vbExclamation: return x11::dialog::Icon::exclamation;
    case vbInformation: return x11::dialog::Icon::information;
    default: return x11::dialog::Icon::none;
    }
}

}  // namespace

void set_title_provider(std::function<std::string()> provider) {
    title_provider() = provider ? std::move(provider) : executable_title;
}

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
    x11::dialog::message(prompt, icon_of(buttons), title.empty() ? title_provider()() : title, None);
    return vbOK;
}

}  // namespace rt
