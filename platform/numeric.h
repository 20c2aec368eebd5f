// The form runtime's numeric conversions: the one rounding rule of the system (nearest,
// halves to even), the leading-number parse of a text and the "000" number format.
// Pure functions; no X server involved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

// Nearest integer, an exact half going to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double round_half_even(double value);

// Conversions of a fractional value to an integer type, rounding with round_half_even.
// A value outside the target range (or NaN) throws RuntimeError 6 "Overflow".
std::int32_t to_int32(double value);
std::int16_t to_int16(double value);

// Reads the number at the start of a text the way the runtime's Val does: blanks, tabs and
// line feeds are skipped wherever they stand; an optional sign, decimal digits, an optional
// fraction after '.', an optional exponent (E or D, optional sign, digits); reading stops at
// the first character that cannot continue the number; no digit gives 0. A magnitude beyond
// the double range throws RuntimeError 6 "Overflow".
double val(std::string_view text);

// The number format "000": the value rounded to a whole number (halves to even), written
// with at least three digits, leading zeros filling (0 -> "000", 5 -> "005", 1000 -> "1000",
// -5 -> "-005").
std::string format_000(double value);

}  // namespace rt
