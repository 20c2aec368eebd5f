// Picture objects of the form runtime: built-in JPEGs decoded with libjpeg-turbo (baseline and
// progressive) on first use, and the picture save that writes a 24-bit BMP file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace rt {

// Decoded pixels: rows top-down, three bytes per pixel in red, green, blue order, no padding.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Sizes a fresh buffer for a whole picture's bytes (zeroed). On this system the first touch of
// each fresh page costs far more than filling it, so a large buffer is first offered large
// pages; where the system gives none, it is an ordinary buffer all the same.
void size_picture_buffer(std::vector<std::uint8_t>& buffer, std::size_t bytes);

// Decodes a JPEG held in memory. Damaged or unsupported data throws RuntimeError 481
// "Invalid picture".
Pixels decode_jpeg(std::span<const unsigned char> jpeg);

// A picture property: the encoded bytes of a built-in picture, decoded once, when first needed.
class Picture {
public:
    Picture() = default;
    explicit Picture(std::span<const unsigned char> jpeg) : jpeg_(jpeg) {}

    bool empty() const { return jpeg_.empty() && !decoded_; }
    const Pixels& pixels() const;  // decodes on the first call
    int width() const { return pixels().width; }
    int height() const { return pixels().height; }

    // For pictures made in code (tests, fixtures).
    static Picture from_pixels(Pixels pixels);

private:
    std::span<const unsigned char> jpeg_;
    mutable std::shared_ptr<const Pixels> decoded_;
};

// The runtime's SavePicture for a picture loaded from a JPEG: writes it as a 24-bit BMP
// (14-byte file header, 40-byte information header, rows bottom-up, blue-green-red, each row
// padded to a multiple of four bytes) to a system path (see files.h). The file is created
// exclusively and never through a symbolic link. Failure throws a RuntimeError (75
// "Path/File access error", 76 "Path not found").
void save_picture(const Picture& picture, std::string_view system_path);

}  // namespace rt
