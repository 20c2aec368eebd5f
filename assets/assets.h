// The built-in pictures, embedded in the program at build time. Each accessor returns the
// bytes of one JPEG file exactly as it lies in assets/; nothing is decoded here.
#pragma once

#include <cstddef>
#include <span>

namespace assets {

using Blob = std::span<const unsigned char>;

Blob foto_buyuk();        // 2048 x 2048 baseline JPEG panorama
Blob foto_kucuk();        // 1024 x 1024 baseline JPEG panorama
Blob foto_orta_mesaj();   // 610 x 80 baseline JPEG, medium-quality banner
Blob foto_dusuk_mesaj();  // 610 x 80 baseline JPEG, low-quality banner
Blob help_picture();      // 650 x 286 progressive JPEG, the key legend
Blob icon();              // 48 x 48 JPEG, the window icon of all three forms

}  // namespace assets
