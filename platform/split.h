// Splitting a text at each of a set of separator characters. Empty parts are kept, so a
// doubled separator gives an empty part and a text that ends in a separator ends in one; the
// caller decides what an empty part means.
#pragma once

#include <string_view>
#include <vector>

namespace rt {

inline std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace rt
