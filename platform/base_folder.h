// The user's base folders by the XDG base-directory rules, shared by the registry file
// ($XDG_CONFIG_HOME) and the system folder ($XDG_DATA_HOME). Reads the environment and the
// password database only; creates nothing.
#pragma once

#include <string>

namespace rt {

// $variable when it holds an absolute path (a relative one is invalid by the rules and is
// ignored), otherwise below_home under the user's home: $HOME when absolute, else the home
// of the password database. Empty when neither gives an absolute home.
std::string base_folder(const char* variable, const char* below_home);

}  // namespace rt
