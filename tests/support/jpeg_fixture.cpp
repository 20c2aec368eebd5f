// Small JPEG files made with libjpeg's compressor (see jpeg_fixture.h). The default error
// handler ends the test program, which is what a broken fixture deserves.
#include "jpeg_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace test {

std::vector<unsigned char> make_jpeg(int width, int height, const std::vector<std::uint8_t>& samples,
                                     JpegOptions options) {
    const int components = options.grey ? 1 : 3;
    if (samples.size() != static_cast<std::size_t>(width * height * components))
        throw std::invalid_argument("make_jpeg: sample count does not match the size");

    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = options.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    // Full-resolution colour, so that single pixels keep their colour.
    for (int i = 0; i < info.num_components; ++i) {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    if (options.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row;
    while (info.next_scanline < info.image_height) {
        const std::size_t stride = static_cast<std::size_t>(width * components);
        row.assign(samples.begin() + static_cast<std::ptrdiff_t>(info.next_scanline * stride),
                   samples.begin() + static_cast<std::ptrdiff_t>((info.next_scanline + 1) * stride));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<unsigned char> jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return jpeg;
}

}  // namespace test
