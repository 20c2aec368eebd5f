#include "platform/numeric.h"

#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/errors.h"

namespace rt {

double round_half_even(double value) {
    // nearbyint follows the current rounding mode, which is round-to-nearest-even unless
    // someone changed it; std::rint would be the same. Do it by hand to depend on nothing.
    double floor_value = std::floor(value);
    double diff = value - floor_value;
    if (diff < 0.5) return floor_value;
    if (diff > 0.5) return floor_value + 1.0;
    return std::fmod(floor_value, 2.0) == 0.0 ? floor_value : floor_value + 1.0;
}

namespace {
template <typename Int>
Int to_integer(double value) {
    if (std::isnan(value)) throw overflow_error();
    double rounded = round_half_even(value);
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<Int>::max()))
        throw overflow_error();
    return static_cast<Int>(rounded);
}

bool skipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}  // namespace

std::int32_t to_int32(double value) { return to_integer<std::int32_t>(value); }
std::int16_t to_int16(double value) { return to_integer<std::int16_t>(value); }

double val(std::string_view text) {
    // Gather the characters that can form a number, dropping blanks, tabs and line feeds
    // wherever they stand, then let strtod read that compact form.
    std::string number;
    std::size_t i = 0;
    auto peek = [&]() -> char {
        while (i < text.size() && skipped(text[i])) ++i;
        return i < text.size() ? text[i] : '\0';
    };
    char c = peek();
    if (c == '+' || c == '-') { number += c; ++i; }
    bool digits = false;
    while (std::isdigit(static_cast<unsigned char>(c = peek()))) { number += c; ++i; digits = true; }
    if (peek() == '.') {
        number += '.';
        ++i;
        while (std::isdigit(static_cast<unsigned char>(c = peek()))) { number += c; ++i; digits = true; }
    }
    if (!digits) return 0.0;
    c = peek();
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
        std::size_t save = i;
        std::string exponent = "e";
        ++i;
        c = peek();
        if (c == '+' || c == '-') { exponent += c; ++i; }
        bool exponent_digits = false;
        while (std::isdigit(static_cast<unsigned char>(c = peek()))) { exponent += c; ++i; exponent_digits = true; }
        if (exponent_digits) number += exponent; else i = save;
    }
    double result = std::strtod(number.c_str(), nullptr);
    if (std::isinf(result)) throw overflow_error();
    return result;
}

std::string format_000(double value) {
    double rounded = round_half_even(value);
    bool negative = rounded < 0;
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0f", std::fabs(rounded));
    std::string text = digits;
    if (text.size() < 3) text.insert(0, 3 - text.size(), '0');
    return negative ? "-" + text : text;
}

}  // namespace rt
