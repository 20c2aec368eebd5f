// Picture objects of the form runtime: JPEG decoding with libjpeg-turbo's libjpeg API, and the
// picture save that writes a 24-bit BMP file. Depends on jpeglib.h and on files.h for the
// exclusive, link-proof create. Draws nothing: putting a picture on a window belongs to the
// X11 layer.
#include "platform/picture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>  // jpeglib.h uses FILE without including it

#include <jpeglib.h>

#include "platform/errors.h"
#include "platform/files.h"

namespace {

struct JpegErrors {
    jpeg_error_mgr base;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf escape;
};

extern "C" {
// libjpeg reports a fatal error through error_exit, which must not return.
static void jpeg_failed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}
// Level -1 is a warning about corrupt data (a cut-off stream, a bad entropy code) that libjpeg
// would patch over with grey; that is a damaged picture all the same. Higher levels are trace.
static void jpeg_message(j_common_ptr info, int level) {
    if (level < 0) std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}
static void jpeg_silent(j_common_ptr) {}
}

// Runs the whole decompression in this one frame, which holds no object with a destructor:
// the longjmp from the handlers above then skips nothing that C++ would have to clean up.
bool decode_into(const unsigned char* data, std::size_t size, rt::Pixels* out) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpeg_failed;
    errors.base.emit_message = jpeg_message;
    errors.base.output_message = jpeg_silent;
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;  // grey pictures too: the caller always gets three bytes
    jpeg_start_decompress(&info);

    const std::size_t stride = std::size_t{info.output_width} * 3;
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    try {
        rt::size_picture_buffer(out->rgb, stride * info.output_height);
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        JDIMENSION count = std::min<JDIMENSION>(16, info.output_height - info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = out->rgb.data() + (info.output_scanline + i) * stride;
        jpeg_read_scanlines(&info, rows, count);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

void put16(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}
void put32(unsigned char* at, std::uint32_t value) {
    put16(at, value);
    put16(at + 2, value >> 16);
}


}  // namespace

namespace rt {

void size_picture_buffer(std::vector<std::uint8_t>& buffer, std::size_t bytes) {
    constexpr std::size_t large_page = 2 * 1024 * 1024;
    if (buffer.empty() && bytes >= 2 * large_page) {
        buffer.reserve(bytes);  // allocated, not yet touched
        // Only whole pages inside the allocation; advice that is refused changes nothing.
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto start = (reinterpret_cast<std::uintptr_t>(buffer.data()) + page - 1) / page * page;
        const auto end = (reinterpret_cast<std::uintptr_t>(buffer.data()) + bytes) / page * page;
        if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
    buffer.resize(bytes);
}

Pixels decode_jpeg(std::span<const unsigned char> jpeg) {
    Pixels pixels;
    if (!decode_into(jpeg.data(), jpeg.size(), &pixels)) throw invalid_picture_error();
    return pixels;
}

const Pixels& Picture::pixels() const {
    if (!decoded_) {
        static const Pixels none;
        if (jpeg_.empty()) return none;
        decoded_ = std::make_shared<const Pixels>(decode_jpeg(jpeg_));
    }
    return *decoded_;
}

Picture Picture::from_pixels(Pixels pixels) {
    if (pixels.width < 0 || pixels.height < 0 ||
        pixels.rgb.size() != std::size_t(pixels.width) * std::size_t(pixels.height) * 3)
        throw invalid_procedure_call_error();
    Picture picture;
    picture.decoded_ = std::make_shared<const Pixels>(std::move(pixels));
    return picture;
}

void save_picture(const Picture& picture, std::string_view system_path) {
    const Pixels& pixels = picture.pixels();
    const std::size_t width = static_cast<std::size_t>(pixels.width);
    const std::size_t height = static_cast<std::size_t>(pixels.height);
    const std::size_t stride = width * 3;
    const std::size_t row_bytes = (stride + 3) / 4 * 4;
    const std::size_t image_bytes = row_bytes * height;
    constexpr std::size_t header_bytes = 14 + 40;
    if (header_bytes + image_bytes > 0xFFFFFFFFu) throw path_file_access_error();  // 32-bit sizes

    std::array<unsigned char, header_bytes> header{};
    header[0] = 'B';
    header[1] = 'M';
    put32(&header[2], static_cast<std::uint32_t>(header_bytes + image_bytes));  // bfSize
    // bfReserved1, bfReserved2 stay 0
    put32(&header[10], header_bytes);                                  // bfOffBits
    put32(&header[14], 40);                                            // biSize
    put32(&header[18], static_cast<std::uint32_t>(pixels.width));      // biWidth
    put32(&header[22], static_cast<std::uint32_t>(pixels.height));     // biHeight > 0: bottom-up
    put16(&header[26], 1);                                             // biPlanes
    put16(&header[28], 24);                                            // biBitCount
    // biCompression 0: uncompressed
    put32(&header[34], static_cast<std::uint32_t>(image_bytes));       // biSizeImage
    put32(&header[38], 3780);                                          // biXPelsPerMeter, 96 dpi
    put32(&header[42], 3780);                                          // biYPelsPerMeter
    // biClrUsed, biClrImportant stay 0: no colour table

    // A few hundred KiB of rows at a time: few writes, and no second copy of a 12 MiB picture
    // (fresh pages are what costs here). The padding bytes of each row sit at the same place
    // in every batch and are never written, so they stay zero.
    const std::size_t batch_rows = std::clamp<std::size_t>(
        256 * 1024 / std::max<std::size_t>(row_bytes, 1), 1, std::max<std::size_t>(height, 1));
    std::vector<unsigned char> batch(batch_rows * row_bytes);

    const int fd = files::create_exclusive(system_path);
    bool written = rt::files::write_all(fd, header.data(), header.size());
    for (std::size_t row = 0; written && row < height; row += batch_rows) {
        const std::size_t rows = std::min(batch_rows, height - row);
        for (std::size_t k = 0; k < rows; ++k) {
            const unsigned char* from = pixels.rgb.data() + (height - 1 - row - k) * stride;
            unsigned char* to = batch.data() + k * row_bytes;
            for (std::size_t x = 0; x < stride; x += 3) {
                to[x] = from[x + 2];
                to[x + 1] = from[x + 1];
                to[x + 2] = from[x];
            }
        }
        written = rt::files::write_all(fd, batch.data(), rows * row_bytes);
    }
    if (::close(fd) != 0) written = false;
    if (!written) {
        // The failed write is what the caller learns of; a part file that will not go away
        // either would change nothing for it.
        try {
            files::kill(system_path);
        } catch (const RuntimeError&) {
        }
        throw path_file_access_error();
    }
}

}  // namespace rt
