#include "platform/password.h"

#include <sodium.h>

#include <string>

#include "platform/numeric.h"
#include "platform/registry.h"

namespace rt::password {
namespace {

bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

struct Read {
    LONG error = ERROR_SUCCESS;
    DWORD type = 0;
    std::string data;  // the bytes, a text without its terminating zero
};

// One value of the Desktop key; ERROR_FILE_NOT_FOUND when the key or the value is missing.
Read read_desktop_value(const char* name) {
    Read read;
    HKEY key = 0;
    read.error = RegOpenKeyExA(HKEY_CURRENT_USER, desktop_key, 0, KEY_READ, &key);
    if (read.error != ERROR_SUCCESS) return read;
    DWORD size = 0;
    read.error = RegQueryValueExA(key, name, nullptr, &read.type, nullptr, &size);
    if (read.error == ERROR_SUCCESS) {
        read.data.assign(size, '\0');
        read.error = RegQueryValueExA(key, name, nullptr, &read.type,
                                      reinterpret_cast<unsigned char*>(read.data.data()), &size);
        read.data.resize(size);
        if (read.type == REG_SZ && !read.data.empty() && read.data.back() == '\0') read.data.pop_back();
    }
    RegCloseKey(key);
    return read;
}

bool switched_on(const Read& read) {
    if (read.type == REG_DWORD) return read.data.find_first_not_of('\0') != std::string::npos;
    try {
        return rt::val(read.data) != 0;
    } catch (...) {
        return true;  // a number too large to read is still not 0
    }
}

}  // namespace

State state() {
    Read use = read_desktop_value(switch_value);
    if (use.error == ERROR_FILE_NOT_FOUND) return State::off;
    if (use.error != ERROR_SUCCESS) return State::unknown;
    if (!switched_on(use)) return State::off;
    Read hash = read_desktop_value(hash_value);
    return hash.error == ERROR_SUCCESS && hash.type == REG_SZ && !hash.data.empty() ? State::on : State::unknown;
}

LONG store(std::string_view password) {
    using Kind = rt::registry::Change::Kind;
    if (password.empty()) {
        return rt::registry::write_values(desktop_key, {{Kind::remove, hash_value, {}, 0},
                                                        {Kind::set_dword, switch_value, {}, 0}});
    }
    if (!sodium_ready()) return ERROR_CANTWRITE;
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return ERROR_CANTWRITE;
    return rt::registry::write_values(desktop_key, {{Kind::set_text, hash_value, hash, 0},
                                                    {Kind::set_dword, switch_value, {}, 1}});
}

bool matches(std::string_view password) {
    if (!sodium_ready()) return false;
    Read hash = read_desktop_value(hash_value);
    if (hash.error != ERROR_SUCCESS || hash.type != REG_SZ || hash.data.empty()) return false;
    const char* bytes = password.empty() ? "" : password.data();
    return crypto_pwhash_str_verify(hash.data.c_str(), bytes, password.size()) == 0;
}

}  // namespace rt::password
