// The read-back of the scratch bitmap (see scratch_bitmap.h): the headers are read field by
// field, little-endian, and the pixel rows with one read into one buffer.
#include "viewer/scratch_bitmap.h"

#include <cstring>
#include <exception>
#include <limits>
#include <type_traits>

#include "platform/files.h"
#include "platform/picture.h"

namespace {

template <typename Field>
void read_field(rt::files::BinaryReader& file, Field& field) {
    unsigned char bytes[sizeof(Field)] = {};
    if (file.read(bytes, sizeof bytes) != sizeof bytes) return;  // past the end: left as it was
    std::make_unsigned_t<Field> value = 0;
    for (std::size_t i = sizeof bytes; i-- > 0;) value = static_cast<decltype(value)>((value << 8) | bytes[i]);
    std::memcpy(&field, &value, sizeof field);
}

void read_headers(rt::files::BinaryReader& file, BitmapFileHeader& f, BitmapInfoHeader& i) {
    read_field(file, f.bfType);
    read_field(file, f.bfSize);
    read_field(file, f.bfReserved1);
    read_field(file, f.bfReserved2);
    read_field(file, f.bfOffBits);
    read_field(file, i.biSize);
    read_field(file, i.biWidth);
    read_field(file, i.biHeight);
    read_field(file, i.biPlanes);
    read_field(file, i.biBitCount);
    read_field(file, i.biCompression);
    read_field(file, i.biSizeImage);
    read_field(file, i.biXPelsPerMeter);
    read_field(file, i.biYPelsPerMeter);
    read_field(file, i.biClrUsed);
    read_field(file, i.biClrImportant);
}

}  // namespace

ScratchBitmap read_scratch_bitmap(std::string_view system_path) {
    ScratchBitmap bitmap;
    try {
        rt::files::BinaryReader file(system_path);
        read_headers(file, bitmap.file_header, bitmap.info_header);
        const BitmapInfoHeader& info = bitmap.info_header;
        // Only the depth that the upload can take is read on: other depths would need a colour
        // table and another pixel size, and the upload would misread them all the same.
        if (info.biBitCount != 24 || info.biWidth <= 0 || info.biHeight <= 0) return bitmap;
        // The count is a 32-bit quantity, width times height first; past it the file is not one
        // of ours. Both steps are checked, since two 31-bit factors and a 3 overflow 64 bits.
        constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
        const std::int64_t pixel_count = std::int64_t{info.biWidth} * info.biHeight;
        if (pixel_count > most || pixel_count * 3 > most) return bitmap;
        const std::int64_t byte_count = pixel_count * 3;
        // Never more than the file holds: a lying header must not size the allocation.
        const std::uint64_t left = file.size() > file.position() ? file.size() - file.position() : 0;
        if (static_cast<std::uint64_t>(byte_count) > left) return bitmap;
        rt::size_picture_buffer(bitmap.pixels, static_cast<std::size_t>(byte_count));
        bitmap.complete = file.read(bitmap.pixels.data(), bitmap.pixels.size()) == bitmap.pixels.size();
        file.close();
    } catch (const std::exception&) {
        // A file that cannot be opened or read is an empty picture; nothing is reported.
    }
    if (!bitmap.complete) std::vector<unsigned char>().swap(bitmap.pixels);
    return bitmap;
}
