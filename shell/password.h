// The screen-saver password queries of EkranKoruYordam: whether the current user has the
// screen-saver password switched on, and the registry read behind it, which gives one value
// as text. Built on the platform's registry calls; keeps no state between calls. The check of
// the password itself is the platform's (VerifyScreenSavePwd).
#pragma once

#include <cstdint>
#include <string>

namespace EkranKoruYordam {

// One registry value as text: a REG_DWORD as its number in the "000" format, any other type
// as its text. The empty text on every failure, and for a root that is not one of the seven
// predefined roots (that test is made before any registry call).
std::string read_registry_value(const std::int32_t& root, const std::string& sub_key,
                                const std::string& value_name);

// Asks the platform to check the screen-saver password, owned by the viewer form (which is
// loaded, without being shown, when it is not loaded yet). The platform's answer as it comes:
// its 1 stays 1.
std::int16_t verify_saver_password();

// True (-1) when HKEY_CURRENT_USER\Control Panel\Desktop\ScreenSaveUsePassword reads as a
// number other than 0, false (0) otherwise.
std::int16_t saver_password_in_use();

}  // namespace EkranKoruYordam
