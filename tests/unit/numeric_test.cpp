// The runtime's numeric conversions: half-even rounding, the integer conversions with their
// overflow, the leading-number parse and the "000" format.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/errors.h"
#include "platform/numeric.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

template <typename F>
void expect_overflow(F&& convert, double value) {
    try {
        convert(value);
        ADD_FAILURE() << "no overflow for " << value;
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 6) << value;
        EXPECT_EQ(e.description(), "Overflow");
    }
}

TEST(RoundHalfEven, NearestWithHalvesToTheEvenNeighbour) {
    struct Case { double value, rounded; };
    const Case cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {-0.5, 0}, {-1.5, -2},
        {2.4999, 2}, {2.5001, 3}, {-2.5001, -3}, {0.49999999999999994, 0}, {7, 7}, {-7, -7},
        // Above 2^52 every double is whole; the rounding must not move it.
        {4503599627370497.0, 4503599627370497.0}, {-4503599627370497.0, -4503599627370497.0},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::round_half_even(c.value), c.rounded) << c.value;
}

TEST(ToInt32, RoundsAndRefusesWhatDoesNotFit) {
    struct Case { double value; std::int32_t result; };
    const Case cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {2147483647.4, 2147483647}, {2147483646.5, 2147483646},
        {-2147483648.0, -2147483648}, {-2147483648.5, -2147483648}, {-2147483647.5, -2147483648},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::to_int32(c.value), c.result) << c.value;
    for (double value : {2147483647.5, 2147483648.0, -2147483648.6, -2147483649.5, 1e300,
                         nan_value, infinity, -infinity})
        expect_overflow(rt::to_int32, value);
}

TEST(ToInt16, RoundsAndRefusesWhatDoesNotFit) {
    struct Case { double value; std::int16_t result; };
    const Case cases[] = {
        {2.5, 2}, {-3.5, -4}, {32767.4, 32767}, {32766.5, 32766}, {-32768.5, -32768}, {-32767.5, -32768},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::to_int16(c.value), c.result) << c.value;
    for (double value : {32767.5, 32768.0, -32768.6, -32769.0, nan_value})
        expect_overflow(rt::to_int16, value);
}

TEST(Val, ReadsTheLeadingNumber) {
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {" 1234", 1234}, {":1234", 0}, {"", 0}, {" 12 34", 1234}, {"2.5", 2.5}, {"3.5", 3.5},
        {"\t\n7", 7}, {"-5", -5}, {"+7", 7}, {"- 5", -5}, {"1e3", 1000}, {"1E+2", 100},
        {"1e-2", 0.01}, {"1D2", 100}, {"1 e 3", 1000}, {"1e", 1}, {"5e+", 5}, {"12abc", 12},
        {".5", 0.5}, {"-.5", -0.5}, {"1.2.3", 1.2}, {".", 0}, {"-", 0}, {"e5", 0},
        {"99999999999", 9.9999999999e10}, {"1e-400", 0}, {"12345678 /P", 12345678},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::val(c.text), c.value) << '"' << c.text << '"';
    for (const char* text : {"1e400", "-1e400"}) {
        try {
            rt::val(text);
            ADD_FAILURE() << "no overflow for " << text;
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 6) << text;
        }
    }
}

TEST(Format000, AtLeastThreeDigitsAfterHalfEvenRounding) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {0, "000"}, {5, "005"}, {42, "042"}, {1000, "1000"}, {16777217, "16777217"}, {-5, "-005"},
        {2.5, "002"}, {3.5, "004"}, {99.5, "100"}, {999.5, "1000"}, {-0.4, "000"},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::format_000(c.value), c.text) << c.value;
}

}  // namespace
