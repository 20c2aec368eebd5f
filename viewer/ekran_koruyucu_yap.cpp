// ekran_koruyucu_yap on the application object's folder and name and the platform's system
// folder; apart from the rest so that the pieces can be linked without the application object.
#include "platform/app.h"
#include "platform/system_dir.h"
#include "viewer/install.h"

namespace viewer {

void ekran_koruyucu_yap() { install_screen_saver(rt::App::Path(), rt::App::EXEName(), GetSystemDirectoryA); }

}  // namespace viewer
