#include "shell/password.h"

#include "platform/numeric.h"
#include "platform/registry.h"
#include "platform/screensaver_password.h"
#include "viewer/form1.h"

namespace EkranKoruYordam {

std::string read_registry_value(const std::int32_t& root, const std::string& sub_key,
                                const std::string& value_name) {
    // The predefined roots, compared as the signed numbers the caller hands in.
    constexpr auto first_root = static_cast<std::int32_t>(HKEY_CLASSES_ROOT);
    constexpr auto last_root = static_cast<std::int32_t>(HKEY_DYN_DATA);
    if (!(root >= first_root && root <= last_root)) return "";

    HKEY key = 0;
    if (RegOpenKeyExA(static_cast<HKEY>(root), sub_key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "";

    std::string buffer(255, ' ');
    DWORD size = 255;
    DWORD type = 0;
    std::string result;
    if (RegQueryValueExA(key, value_name.c_str(), nullptr, &type,
                         reinterpret_cast<unsigned char*>(buffer.data()), &size) == ERROR_SUCCESS &&
        size > 0) {
        if (type == REG_DWORD) {
            // The whole unsigned number, exactly: cutting the formatted text to the data size
            // would turn 1000 into "100", and a single would round values above 2^24.
            auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])); };
            std::uint32_t number = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
            result = rt::format_000(static_cast<double>(number));
        } else {
            // Drops the terminating zero and the blanks behind it.
            result = buffer.substr(0, size - 1);
        }
    }
    RegCloseKey(key);
    return result;
}

std::int16_t saver_password_in_use() {
    const std::int32_t root = static_cast<std::int32_t>(HKEY_CURRENT_USER);
    std::string text = read_registry_value(root, "Control Panel\\Desktop", "ScreenSaveUsePassword");
    return rt::val(text) != 0 ? -1 : 0;
}

}  // namespace EkranKoruYordam

namespace EkranKoruYordam {

std::int16_t verify_saver_password() {
    // Reading the handle loads the form, Load and all, without showing it.
    BOOL answer = VerifyScreenSavePwd(Form1.hWnd());
    return static_cast<std::int16_t>(answer & 0xFFFF);
}

}  // namespace EkranKoruYordam
