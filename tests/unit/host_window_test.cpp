// The handle that follows "/P" and "/A" on the command line: read_host_window takes the whole
// argument text, drops the two switch characters and reads the rest with the runtime's number
// parse, to the nearest 32-bit integer. Needs no X server.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "shell/ekran_koru_yordam.h"

namespace {

using EkranKoruYordam::read_host_window;

TEST(ReadHostWindow, ReadsTheNumberAfterTheSwitch) {
    struct Case {
        std::string argument_text;
        HWND handle;
    };
    const Case cases[] = {
        {"/P 1234", 1234},
        {"/p 1234", 1234},              // the switch's case does not matter to the handle
        {"/A 1234", 1234},
        {"/P:1234", 0},                 // the colon belongs to the handle text and stops the number
        {"/P", 0},                      // nothing after the switch
        {"/", 0},                       // shorter than the switch
        {"", 0},
        {"/P 12 34", 1234},             // blanks are skipped wherever they stand
        {"/P\t\n7", 7},                 // so are tabs and line feeds
        {"/P 2.5", 2},                  // halves go to the even neighbour
        {"/P 3.5", 4},
        {"/P 2.51", 3},
        {"/P 1e3", 1000},
        {"/P 77 /x 5", 77},             // reading stops at the first character that cannot go on
        {"/P0x1A", 0},                  // no hexadecimal: the number is 0, then "x" stops it
        {"/P 2147483647", 2147483647},  // the largest 32-bit handle
        // A negative number is a 32-bit signed handle: its bits, as the X id, are 2^32 - 5,
        // which names no window, so the preview ends at its first watch tick.
        {"/P -5", static_cast<HWND>(std::int32_t{-5})},
        {"/P -2147483648", 0x80000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_host_window(c.argument_text), c.handle) << '"' << c.argument_text << '"';
}

TEST(ReadHostWindow, NumberBeyondThirtyTwoBitsIsAnOverflow) {
    for (const char* text : {"/P 99999999999", "/P 2147483648", "/P -2147483649", "/A 4294967296", "/P 1e400"}) {
        try {
            read_host_window(text);
            ADD_FAILURE() << "no error for \"" << text << '"';
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 6) << text;
            EXPECT_EQ(e.description(), "Overflow") << text;
        }
    }
}

}  // namespace
