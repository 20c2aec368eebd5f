// The read-back of the texture loader's scratch bitmap: the two BMP headers field by field and
// the block of pixel rows behind them. Depends on the runtime's binary file reader only; the
// upload and the choice of picture belong to LoadGLTextures. It trusts no header field beyond
// what the file really holds, so a short or tampered file cannot overrun or size a buffer.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct BitmapFileHeader {
    std::uint16_t bfType = 0;
    std::uint32_t bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::uint32_t bfOffBits = 0;
};

struct BitmapInfoHeader {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::int16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

struct ScratchBitmap {
    BitmapFileHeader file_header;  // what the file held; zeroes where it held nothing
    BitmapInfoHeader info_header;
    // biWidth x biHeight x 3 bytes from offset 54 on, as stored: bottom row first, blue,
    // green, red. Empty unless `complete`.
    std::vector<unsigned char> pixels;
    // The rows of a 24-bit bitmap of positive width and height were all there: only such a
    // block may go to the upload, which takes three bytes a pixel whatever the header says.
    bool complete = false;
};

// Reads a scratch bitmap. Never throws a runtime error: a missing, unreadable, short or
// tampered file gives what could be read, with `complete` false.
ScratchBitmap read_scratch_bitmap(std::string_view system_path);
