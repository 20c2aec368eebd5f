// The screen-saver password store behind the password dialogs: a salted argon2id hash
// (libsodium's string form) as the REG_SZ value "ScreenSavePasswordHash" of
// HKEY_CURRENT_USER\Control Panel\Desktop, beside the switch "ScreenSaveUsePassword"
// (REG_DWORD). The password itself is never stored, logged or kept; callers own the buffer
// that holds it and wipe it. No X server involved.
#pragma once

#include <string_view>

#include "platform/win_types.h"

namespace rt::password {

inline constexpr const char* desktop_key = "Control Panel\\Desktop";
inline constexpr const char* hash_value = "ScreenSavePasswordHash";
inline constexpr const char* switch_value = "ScreenSaveUsePassword";

enum class State {
    off,      // switched off, or nothing stored at all
    on,       // switched on, with a hash to compare against
    unknown,  // the registry cannot be read, or it is switched on without a hash
};
State state();

// Stores the hash of a new password and switches the password on; an empty password removes
// the hash and switches it off. Both values change in one write of the registry file.
// ERROR_SUCCESS, or the registry's error (the file then stays as it was).
LONG store(std::string_view password);

// True when a hash is stored and the password matches it.
bool matches(std::string_view password);

}  // namespace rt::password
