// The two password dialogs on the dialog toolkit. Texts are in the user's language, Turkish.
#include "platform/screensaver_password.h"

#include <strings.h>

#include <cstdio>
#include <stdexcept>

#include "platform/password.h"
#include "platform/registry.h"
#include "platform/x11/dialog.h"

namespace {

constexpr const char* title = "Ekran Koruyucu Parolası";
constexpr std::size_t ok_button = 0;

}  // namespace

int PwdChangePasswordA(const char* provider, HWND owner, DWORD, DWORD) {
    if (!provider || strcasecmp(provider, "SCRSAVE") != 0) return ERROR_INVALID_PARAMETER;
    x11::dialog::Content content;
    content.title = title;
    content.owner = owner;
    content.fields = {"Yeni parola:", "Yeni parolayı onaylayın:"};
    content.buttons = {"Tamam", "İptal"};
    try {
        x11::dialog::Dialog dialog(std::move(content));
        while (true) {
            if (dialog.run() != ok_button) return ERROR_CANCELLED;
            if (dialog.field(0).view() != dialog.field(1).view()) {
                x11::dialog::message("Girdiğiniz parolalar aynı değil. Lütfen yeniden deneyin.",
                                     x11::dialog::Icon::exclamation, title, dialog.window());
                dialog.clear_fields();
                continue;
            }
            LONG stored = rt::password::store(dialog.field(0).view());
            dialog.clear_fields();
            if (stored == ERROR_SUCCESS) return 0;
            x11::dialog::message("Parola kaydedilemedi.", x11::dialog::Icon::critical, title, dialog.window());
            return stored;
        }
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "telvara: %s\n", error.what());
        return ERROR_CANTWRITE;
    }
}

BOOL VerifyScreenSavePwd(HWND owner) {
    switch (rt::password::state()) {
    case rt::password::State::off: return 1;
    case rt::password::State::unknown: return 0;
    case rt::password::State::on: break;
    }
    x11::dialog::Content content;
    content.title = title;
    content.owner = owner;
    content.fields = {"Parola:"};
    content.buttons = {"Tamam", "İptal"};
    try {
        x11::dialog::Dialog dialog(std::move(content));
        if (dialog.run() != ok_button) return 0;
        bool accepted = rt::password::matches(dialog.field(0).view());
        dialog.clear_fields();
        return accepted ? 1 : 0;
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "telvara: %s\n", error.what());
        return 0;
    }
}
