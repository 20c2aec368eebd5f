// Installing the program as a screen saver: a copy of the running program's ".exe" in the
// platform's system folder, named after the program with ".scr". Touches none of the viewer's
// state. ekran_koruyucu_yap is the viewer form's procedure; the pieces below it take their
// inputs as arguments, so that they can be exercised without installing the running program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace viewer {

// Copies App.Path\App.EXEName.exe to <system folder>\App.EXEName.scr, replacing an older copy.
// A missing source is RuntimeError 53 to the caller; other copy failures are 75. When the
// platform gives no system folder, or one longer than the buffer holds, nothing is copied.
void ekran_koruyucu_yap();

struct InstallPaths {
    std::string source;
    std::string target;
};
InstallPaths install_paths(std::string_view program_folder, std::string_view program_name,
                           std::string_view system_folder);

// The system folder as GetSystemDirectoryA (or a stand-in with its signature) reports it into
// a buffer of 145 characters; nothing when its answer is 0 or above 145.
using SystemDirectoryQuery = unsigned (*)(char* buffer, unsigned size);
std::optional<std::string> system_folder(SystemDirectoryQuery query);

// The whole installation for a given program folder and name.
void install_screen_saver(std::string_view program_folder, std::string_view program_name,
                          SystemDirectoryQuery query);

}  // namespace viewer
