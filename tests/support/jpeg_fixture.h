// Small JPEG files made in a test with libjpeg's compressor, so a decoder test knows exactly
// which colours went in. Grey pictures take one byte per pixel, colour pictures three (red,
// green, blue), rows top-down.
#pragma once

#include <cstdint>
#include <vector>

namespace test {

struct JpegOptions {
    bool progressive = false;
    bool grey = false;
    int quality = 100;
};

std::vector<unsigned char> make_jpeg(int width, int height, const std::vector<std::uint8_t>& samples,
                                     JpegOptions options = {});

}  // namespace test
