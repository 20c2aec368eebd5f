// The panorama texture: the built-in picture that fits the largest texture size is saved as a
// scratch bitmap, read back and uploaded; the matching quality banner is made visible. Every
// step that fails is skipped. The read-back believes no header field beyond what the file
// really holds: a short or tampered file gives an empty texture, never an overrun.
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/gl_api.h"
#include "platform/numeric.h"
#include "viewer/form1.h"

namespace {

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

template <typename Field>
void read_field(rt::files::BinaryReader& file, Field& field) {
    unsigned char bytes[sizeof(Field)] = {};
    if (file.read(bytes, sizeof bytes) != sizeof bytes) return;  // past the end: left as it was
    std::make_unsigned_t<Field> value = 0;
    for (std::size_t i = sizeof bytes; i-- > 0;) value = static_cast<decltype(value)>((value << 8) | bytes[i]);
    std::memcpy(&field, &value, sizeof field);
}

template <typename Step>
void skipping_failure(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

}  // namespace

bool TForm1::LoadGLTextures() {
    auto& gl = gl_api();
    GLint largest_size = 0;
    BitmapFileHeader file_header;
    BitmapInfoHeader info_header;
    std::vector<unsigned char> pixels;
    bool pixels_read = false;

    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest_size);
    skipping_failure([&] { rt::files::kill(kScratchFile); });
    skipping_failure([&] { rt::files::rmdir(kScratchFolder); });
    skipping_failure([&] { rt::files::mkdir(kScratchFolder); });
    if (largest_size == 1024) {
        skipping_failure([&] { rt::save_picture(Foto_Kucuk.picture, kScratchFile); });
        skipping_failure([&] { Foto_Dusuk_Mesaj.set_visible(true); });
    } else {
        skipping_failure([&] { rt::save_picture(Foto_Buyuk.picture, kScratchFile); });
        skipping_failure([&] { Foto_Orta_Mesaj.set_visible(true); });
    }
    skipping_failure([&] {
        rt::files::BinaryReader file(kScratchFile);
        read_field(file, file_header.bfType);
        read_field(file, file_header.bfSize);
        read_field(file, file_header.bfReserved1);
        read_field(file, file_header.bfReserved2);
        read_field(file, file_header.bfOffBits);
        read_field(file, info_header.biSize);
        read_field(file, info_header.biWidth);
        read_field(file, info_header.biHeight);
        read_field(file, info_header.biPlanes);
        read_field(file, info_header.biBitCount);
        read_field(file, info_header.biCompression);
        read_field(file, info_header.biSizeImage);
        read_field(file, info_header.biXPelsPerMeter);
        read_field(file, info_header.biYPelsPerMeter);
        read_field(file, info_header.biClrUsed);
        read_field(file, info_header.biClrImportant);
        if (info_header.biBitCount < 24) {
            // A colour table of RGBQUADs precedes the rows of shallower bitmaps.
            std::uint64_t entries = info_header.biClrUsed;
            if (entries == 0 && info_header.biBitCount > 0 && info_header.biBitCount <= 16)
                entries = std::uint64_t{1} << info_header.biBitCount;
            std::uint64_t skip = std::min<std::uint64_t>(entries * 4, file.size() - file.position());
            std::vector<unsigned char> table(static_cast<std::size_t>(skip));
            file.read(table.data(), table.size());
        }
        std::int16_t bytes_per_pixel = rt::to_int16(info_header.biBitCount / 8.0);
        std::int64_t byte_count = std::int64_t{info_header.biWidth} * info_header.biHeight;
        if (byte_count > std::numeric_limits<std::int32_t>::max()) throw rt::overflow_error();
        byte_count *= bytes_per_pixel;
        if (byte_count > std::numeric_limits<std::int32_t>::max()) throw rt::overflow_error();
        // Never more than the file holds: a lying header must not size the allocation.
        if (byte_count <= 0 || static_cast<std::uint64_t>(byte_count) > file.size() - file.position())
            throw rt::path_file_access_error();
        pixels.resize(static_cast<std::size_t>(byte_count));
        pixels_read = file.read(pixels.data(), pixels.size()) == pixels.size();
        file.close();
    });

    texture_names.assign(2, 0);
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    texture_names[0] = static_cast<std::int32_t>(name);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // The upload takes three bytes a pixel whatever the header says, so only a complete 24-bit
    // block goes up; anything else defines an empty image and the sphere stays untextured.
    bool complete = pixels_read && info_header.biBitCount == 24;
    GLsizei width = complete ? info_header.biWidth : 0;
    GLsizei height = complete ? info_header.biHeight : 0;
    gl.glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE,
                    complete ? pixels.data() : nullptr);
    bool result = complete && width > 0 && height > 0 && width <= largest_size && height <= largest_size;

    skipping_failure([&] { rt::files::kill(kScratchFile); });
    skipping_failure([&] { rt::files::rmdir(kScratchFolder); });
    std::vector<unsigned char>().swap(pixels);
    return result;
}
