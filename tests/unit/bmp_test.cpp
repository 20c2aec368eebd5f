// The picture save: a 24-bit BMP whose every header field, row order (bottom row first), byte
// order (blue, green, red) and row padding are checked byte by byte, written under the C: root
// with mode 0600, never over an existing file or through a link, and never left half-written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "assets/assets.h"
#include "platform/errors.h"
#include "platform/picture.h"
#include "support/expect_error.h"
#include "support/files.h"

namespace {

std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint32_t u16(const std::vector<unsigned char>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

// Every pixel different in every channel, so a swapped channel, row or column shows.
rt::Pixels fixture(int width, int height) {
    rt::Pixels pixels{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels.rgb.push_back(static_cast<std::uint8_t>(x * 7 + y * 13 + 1));
            pixels.rgb.push_back(static_cast<std::uint8_t>(x * 11 + y * 3 + 101));
            pixels.rgb.push_back(static_cast<std::uint8_t>(x * 5 + y * 17 + 201));
        }
    return pixels;
}

// A saved file's bytes, as the checks below read them.
std::vector<unsigned char> bytes_of(const std::string& path) {
    const std::string file = test::read_file(path);
    return {file.begin(), file.end()};
}

// Checks a saved file against the pixels it was made from.
void expect_bmp(const std::vector<unsigned char>& file, const rt::Pixels& pixels) {
    const std::size_t width = static_cast<std::size_t>(pixels.width);
    const std::size_t height = static_cast<std::size_t>(pixels.height);
    const std::size_t row_bytes = (width * 3 + 3) / 4 * 4;
    ASSERT_EQ(file.size(), 54 + row_bytes * height);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32(file, 2), file.size());        // bfSize
    EXPECT_EQ(u16(file, 6), 0u);                 // bfReserved1
    EXPECT_EQ(u16(file, 8), 0u);                 // bfReserved2
    EXPECT_EQ(u32(file, 10), 54u);               // bfOffBits
    EXPECT_EQ(u32(file, 14), 40u);               // biSize
    EXPECT_EQ(u32(file, 18), width);             // biWidth
    EXPECT_EQ(u32(file, 22), height);            // biHeight, positive: bottom-up
    EXPECT_EQ(u16(file, 26), 1u);                // biPlanes
    EXPECT_EQ(u16(file, 28), 24u);               // biBitCount
    EXPECT_EQ(u32(file, 30), 0u);                // biCompression
    EXPECT_EQ(u32(file, 34), row_bytes * height); // biSizeImage
    EXPECT_EQ(u32(file, 38), 3780u);             // biXPelsPerMeter (96 dpi)
    EXPECT_EQ(u32(file, 42), 3780u);             // biYPelsPerMeter
    EXPECT_EQ(u32(file, 46), 0u);                // biClrUsed
    EXPECT_EQ(u32(file, 50), 0u);                // biClrImportant

    std::size_t wrong = 0;
    for (std::size_t row = 0; row < height; ++row) {
        const std::size_t y = height - 1 - row;  // the file's first row is the picture's bottom row
        const unsigned char* line = file.data() + 54 + row * row_bytes;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* rgb = pixels.rgb.data() + (y * width + x) * 3;
            if (line[x * 3] != rgb[2] || line[x * 3 + 1] != rgb[1] || line[x * 3 + 2] != rgb[0]) {
                if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " in file row " << row;
            }
        }
        for (std::size_t pad = width * 3; pad < row_bytes; ++pad)
            if (line[pad] != 0 && ++wrong <= 5) ADD_FAILURE() << "padding byte " << pad << " of file row " << row;
    }
    EXPECT_EQ(wrong, 0u);
}

using test::expect_error;

TEST(SavePicture, WritesA24BitBottomUpBgrBitmapWithPaddedRows) {
    test::TempCRoot root;
    // 3 and 5 wide need padding, 4 not; 683 x 200 has padding and is written in several batches.
    struct Size { int width, height; };
    for (Size size : {Size{3, 2}, Size{4, 2}, Size{1, 1}, Size{5, 3}, Size{683, 200}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        rt::Pixels pixels = fixture(size.width, size.height);
        const std::string name = "pic" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".bmp";
        rt::save_picture(rt::Picture::from_pixels(pixels), "C:\\" + name);
        expect_bmp(bytes_of(root / name), pixels);
        struct stat st {};
        ASSERT_EQ(::stat((root / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

TEST(SavePicture, AJpegPictureIsWrittenWithItsDecodedPixels) {
    test::TempCRoot root;
    std::filesystem::create_directory(root / "scratch");
    rt::Picture picture(assets::foto_kucuk());
    rt::save_picture(picture, "C:\\scratch\\panorama.bmp");
    expect_bmp(bytes_of(root / "scratch/panorama.bmp"), rt::decode_jpeg(assets::foto_kucuk()));
}

TEST(SavePicture, RefusesExistingFilesLinksAndMissingFolders) {
    test::TempCRoot root;
    test::TempDir outside;
    const rt::Picture picture = rt::Picture::from_pixels(fixture(4, 2));

    test::write_file(root / "old.bmp", "keep me");
    expect_error(75, [&] { rt::save_picture(picture, "C:\\old.bmp"); }, "existing file");
    EXPECT_EQ(test::read_file(root / "old.bmp"), "keep me");

    std::filesystem::create_symlink(outside / "made.bmp", root / "dangling.bmp");
    expect_error(75, [&] { rt::save_picture(picture, "C:\\dangling.bmp"); }, "link to a missing file");
    EXPECT_FALSE(std::filesystem::exists(outside / "made.bmp"));

    std::filesystem::create_symlink(outside.path(), root / "linked");
    expect_error(76, [&] { rt::save_picture(picture, "C:\\linked\\pic.bmp"); }, "folder that is a link");
    EXPECT_FALSE(std::filesystem::exists(outside / "pic.bmp"));

    expect_error(76, [&] { rt::save_picture(picture, "C:\\nowhere\\pic.bmp"); }, "missing folder");
}

TEST(SavePicture, AFailedWriteLeavesNoFileBehind) {
    test::TempCRoot root;
    const rt::Picture picture = rt::Picture::from_pixels(fixture(100, 100));  // 30 KB
    // A file size limit makes the write fail part way, as a full disk would.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 10000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    expect_error(75, [&] { rt::save_picture(picture, "C:\\full.bmp"); }, "write past the limit");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(std::filesystem::exists(root / "full.bmp"));
}

}  // namespace
