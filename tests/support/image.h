// RGB pictures for the tests: what a screenshot gives, what a reference JPEG decodes to, and
// the files a failing test leaves behind for a person to look at. Uses libjpeg for decoding;
// PNG files are written through ImageMagick's convert when it is installed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace test {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel

    std::array<uint8_t, 3> at(int x, int y) const;  // throws std::out_of_range outside
    bool empty() const { return width <= 0 || height <= 0; }
    // The part inside the rectangle, clipped to the picture.
    Image crop(int x, int y, int w, int h) const;
};

// Decodes a JPEG (baseline or progressive, colour or grey) to RGB; throws std::runtime_error
// with libjpeg's message on a damaged or unreadable file (its warnings about damaged data too).
Image decode_jpeg_blob(std::span<const unsigned char> bytes);
Image decode_jpeg_file(const std::string& path);

// Binary PPM (P6, maxval 255).
void save_ppm(const Image& image, const std::string& path);
Image load_ppm(const std::string& path);  // throws std::runtime_error

// Writes a PNG through `convert` when it is available; otherwise keeps a PPM next to it, with
// ".ppm" in place of ".png". Answers the path actually written.
std::string save_png(const Image& image, const std::string& path);

}  // namespace test
