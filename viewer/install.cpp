#include "viewer/install.h"

#include <array>

#include "platform/app.h"
#include "platform/files.h"
#include "platform/system_dir.h"

namespace viewer {

InstallPaths install_paths(std::string_view program_folder, std::string_view program_name,
                           std::string_view system_folder) {
    InstallPaths paths;
    paths.source = std::string(program_folder) + "\\" + std::string(program_name) + ".exe";
    paths.target = std::string(system_folder) + "\\" + std::string(program_name) + ".scr";
    return paths;
}

std::optional<std::string> system_folder(SystemDirectoryQuery query) {
    constexpr unsigned buffer_size = 145;
    std::array<char, buffer_size> buffer{};
    unsigned length = query(buffer.data(), buffer_size);
    // 0: the platform has no system folder; more: it did not fit and the buffer holds nothing.
    if (length == 0 || length > buffer_size) return std::nullopt;
    return std::string(buffer.data(), length);
}

void install_screen_saver(std::string_view program_folder, std::string_view program_name,
                          SystemDirectoryQuery query) {
    std::optional<std::string> folder = system_folder(query);
    if (!folder) return;
    InstallPaths paths = install_paths(program_folder, program_name, *folder);
    rt::files::copy_file(paths.source, paths.target);
}

void ekran_koruyucu_yap() { install_screen_saver(rt::App::Path(), rt::App::EXEName(), GetSystemDirectoryA); }

}  // namespace viewer
