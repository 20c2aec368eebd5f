// The registry calls of the system (RegOpenKeyExA, RegQueryValueExA, RegCloseKey) and the
// small writer that the password store needs. HKEY_CURRENT_USER lives in one text file of the
// registry's export format (REGEDIT4) under the user's configuration folder; the other
// predefined roots are empty. The file is read again at every open, so a handle shows the key
// as it was when it was opened; it is replaced atomically on every write and never written
// over when it could not be parsed. Names of keys and values compare without regard to the
// case of A-Z, as on the original platform; other bytes compare as they are. One thread, no
// locks; no X server involved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

using HKEY = std::uint32_t;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
inline constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_CANTREAD = 1012;
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_REGISTRY_CORRUPT = 1015;

inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr DWORD KEY_QUERY_VALUE = 0x0001;
inline constexpr DWORD KEY_SET_VALUE = 0x0002;
inline constexpr DWORD KEY_READ = 0x20019;
inline constexpr DWORD KEY_WRITE = 0x20006;

// Opens root\sub_key (root: a predefined root or an open key; an empty or null sub_key opens
// root itself). Fails with ERROR_FILE_NOT_FOUND for a key that does not exist,
// ERROR_REGISTRY_CORRUPT when the file cannot be parsed, ERROR_CANTREAD when it cannot be read.
LONG RegOpenKeyExA(HKEY root, const char* sub_key, DWORD options, DWORD access, HKEY* result);
// Reads a value (a null or empty name is the key's default value). size is in/out: the room
// in data, then the bytes of the value; a REG_SZ counts its terminating zero. When data is too
// small: ERROR_MORE_DATA with the needed size, data untouched. reserved must be null.
LONG RegQueryValueExA(HKEY key, const char* value_name, DWORD* reserved, DWORD* type,
                      unsigned char* data, DWORD* size);
LONG RegCloseKey(HKEY key);

namespace rt::registry {

// The file that holds HKEY_CURRENT_USER: $XDG_CONFIG_HOME/telvara/registry.reg, with
// ~/.config in place of an unset (or relative) $XDG_CONFIG_HOME. Empty when there is no home.
std::string file_path();

// One change to a value of a key.
struct Change {
    enum class Kind { set_text, set_dword, remove };
    Kind kind;
    std::string name;
    std::string text;        // for set_text: no zero byte, no line break
    std::uint32_t number = 0;  // for set_dword
};

// Applies the changes, in order, to HKEY_CURRENT_USER\sub_key (created when missing) and
// replaces the file in one step. Refuses with the read error (ERROR_REGISTRY_CORRUPT,
// ERROR_CANTREAD), leaving the file exactly as it was, when the file cannot be read or
// parsed; ERROR_INVALID_PARAMETER for a name or text the file cannot hold; ERROR_CANTWRITE
// when the new file cannot be written (the old one then stays).
LONG write_values(std::string_view sub_key, const std::vector<Change>& changes);

// Tests watch the calls: the observer gets the name of each of the three calls above as it is
// made ("RegOpenKeyExA", ...). nullptr stops watching.
using CallObserver = void (*)(const char* call);
void set_call_observer(CallObserver observer);

}  // namespace rt::registry
