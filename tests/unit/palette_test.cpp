// setup_palette of GLinicializace against recorded GDI palette calls: win32_api()'s
// GetPixelFormat, DescribePixelFormat, CreatePalette, SelectPalette and RealizePalette are
// replaced by recorders that answer what each case needs, so no X server is involved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/scoped_win32.h"
#include "viewer/glinicializace.h"

namespace {

constexpr HDC kDc = 0x4400021;
constexpr int kFormat = 5;

// What the recorders answer and what they saw.
struct PaletteWorld {
    PIXELFORMATDESCRIPTOR format{};  // DescribePixelFormat's answer
    HPALETTE create_answer = 0;      // CreatePalette's answer

    std::vector<std::string> calls;
    std::vector<LOGPALETTE> created;
    UINT describe_size = 0;
    int describe_format = 0;
    HDC describe_dc = 0;
    HDC select_dc = 0, realize_dc = 0;
    HPALETTE selected = 0;
    BOOL select_background = -1;
};

class SetupPalette : public ::testing::Test {
protected:
    void SetUp() override {
        api_.replace(&Win32Api::GetPixelFormat, [this](HDC) {
            world.calls.push_back("GetPixelFormat");
            return kFormat;
        });
        api_.replace(&Win32Api::DescribePixelFormat, [this](HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* pfd) {
            world.calls.push_back("DescribePixelFormat");
            world.describe_dc = dc;
            world.describe_format = format;
            world.describe_size = size;
            if (pfd) *pfd = world.format;
            return 12;
        });
        api_.replace(&Win32Api::CreatePalette, [this](const LOGPALETTE* palette) {
            world.calls.push_back("CreatePalette");
            world.created.push_back(*palette);
            return world.create_answer;
        });
        api_.replace(&Win32Api::SelectPalette, [this](HDC dc, HPALETTE palette, BOOL background) {
            world.calls.push_back("SelectPalette");
            world.select_dc = dc;
            world.selected = palette;
            world.select_background = background;
            return HPALETTE{0};
        });
        api_.replace(&Win32Api::RealizePalette, [this](HDC dc) {
            world.calls.push_back("RealizePalette");
            world.realize_dc = dc;
            return UINT{0};
        });
    }

    static PIXELFORMATDESCRIPTOR format_of(DWORD flags, BYTE colour_bits, BYTE red, BYTE green, BYTE blue) {
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = flags;
        pfd.cColorBits = colour_bits;
        pfd.cRedBits = red;
        pfd.cGreenBits = green;
        pfd.cBlueBits = blue;
        pfd.cRedShift = 0;
        pfd.cGreenShift = red;
        pfd.cBlueShift = static_cast<BYTE>(red + green);
        return pfd;
    }

    test::ScopedWin32 api_;
    PaletteWorld world;
};

constexpr DWORD kOpenGlWindow = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;

TEST_F(SetupPalette, FormatWithoutNeedPaletteBuildsNone) {
    for (BYTE bits : {BYTE{8}, BYTE{24}}) {
        world = PaletteWorld{};
        world.format = format_of(kOpenGlWindow, bits, bits == 8 ? 3 : 8, bits == 8 ? 3 : 8, bits == 8 ? 2 : 8);
        world.create_answer = 9;
        GLinicializace::setup_palette(kDc);
        // The current format is asked for and described with the descriptor's size, then
        // nothing more happens.
        EXPECT_EQ(world.calls, (std::vector<std::string>{"GetPixelFormat", "DescribePixelFormat"})) << int(bits);
        EXPECT_EQ(world.describe_dc, kDc);
        EXPECT_EQ(world.describe_format, kFormat);
        EXPECT_EQ(world.describe_size, 40u);
    }
}

TEST_F(SetupPalette, PaletteOfTwoToTheColourBitsIsSelectedAndRealised) {
    struct Case {
        BYTE colour_bits, red, green, blue;
        WORD entries;
    };
    const Case cases[] = {{8, 3, 3, 2, 256}, {4, 1, 2, 1, 16}, {1, 1, 0, 0, 2}};
    for (const Case& c : cases) {
        world = PaletteWorld{};
        world.format = format_of(kOpenGlWindow | PFD_NEED_PALETTE, c.colour_bits, c.red, c.green, c.blue);
        world.create_answer = 77;
        GLinicializace::setup_palette(kDc);
        SCOPED_TRACE(testing::Message() << int(c.colour_bits) << " colour bits");
        EXPECT_EQ(world.calls, (std::vector<std::string>{"GetPixelFormat", "DescribePixelFormat", "CreatePalette",
                                                         "SelectPalette", "RealizePalette"}));
        ASSERT_EQ(world.created.size(), 1u);
        const LOGPALETTE& palette = world.created[0];
        EXPECT_EQ(palette.palVersion, 0x0300);
        EXPECT_EQ(palette.palNumEntries, c.entries);
        for (int i = 0; i < palette.palNumEntries; ++i) EXPECT_EQ(palette.palPalEntry[i].peFlags, 0) << i;
        // Black and white are the two ends of every ramp.
        const PALETTEENTRY& first = palette.palPalEntry[0];
        EXPECT_EQ(first.peRed + first.peGreen + first.peBlue, 0);
        const PALETTEENTRY& last = palette.palPalEntry[palette.palNumEntries - 1];
        EXPECT_EQ(last.peRed, c.red ? 255 : 0);
        EXPECT_EQ(last.peGreen, c.green ? 255 : 0);
        EXPECT_EQ(last.peBlue, c.blue ? 255 : 0);
        // The palette goes into the foreground of the same device context.
        EXPECT_EQ(world.select_dc, kDc);
        EXPECT_EQ(world.selected, 77u);
        EXPECT_EQ(world.select_background, 0);
        EXPECT_EQ(world.realize_dc, kDc);
    }
}

TEST_F(SetupPalette, NothingSelectedOrRealisedWhenCreatePaletteFails) {
    world.format = format_of(kOpenGlWindow | PFD_NEED_PALETTE, 8, 3, 3, 2);
    world.create_answer = 0;
    GLinicializace::setup_palette(kDc);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"GetPixelFormat", "DescribePixelFormat", "CreatePalette"}));
}

// The record has room for 256 entries: a deeper format that still asks for a palette would
// need 2^16 or more, so it gets none rather than a write past the record.
TEST_F(SetupPalette, DeeperThanEightBitsGetsNoPalette) {
    for (BYTE bits : {BYTE{9}, BYTE{16}, BYTE{24}, BYTE{32}}) {
        world = PaletteWorld{};
        world.format = format_of(kOpenGlWindow | PFD_NEED_PALETTE, bits, 5, 6, 5);
        world.create_answer = 3;
        GLinicializace::setup_palette(kDc);
        EXPECT_EQ(world.calls, (std::vector<std::string>{"GetPixelFormat", "DescribePixelFormat"})) << int(bits);
    }
}

}  // namespace
