// The read-back of the scratch bitmap on files under a temporary C: root: a bitmap written by
// the picture save comes back header field by header field with its rows as stored; crafted
// files (lying sizes, negative or huge dimensions, other depths, cut short) and names that are
// links or folders give no pixels, and never an allocation that the file does not back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "platform/picture.h"
#include "support/files.h"
#include "viewer/scratch_bitmap.h"

namespace {

// The largest single allocation while `watching` is set: a reader that sizes its buffer by
// the header before it checks the file shows here even when the allocation succeeds.
bool watching = false;
std::size_t largest_allocation = 0;

}  // namespace

// The replacements pair malloc with free; GCC, seeing them inlined, takes them for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (watching && size > largest_allocation) largest_allocation = size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too: left to the sanitizer's own, their blocks would come back to the
// free() above and be reported as a mismatch.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (watching && size > largest_allocation) largest_allocation = size;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

struct Fields {
    std::int32_t width = 4;
    std::int32_t height = 2;
    std::int16_t bit_count = 24;
    std::uint32_t off_bits = 54;
    std::uint32_t colours_used = 0;
};

void put(std::string& out, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
}

// A 54-byte header with the given fields, then `pixel_bytes` bytes 0, 1, 2, ...
std::string crafted(const Fields& f, std::size_t pixel_bytes) {
    std::string file(54, '\0');
    file[0] = 'B';
    file[1] = 'M';
    put(file, 2, 54 + pixel_bytes, 4);
    put(file, 10, f.off_bits, 4);
    put(file, 14, 40, 4);
    put(file, 18, static_cast<std::uint32_t>(f.width), 4);
    put(file, 22, static_cast<std::uint32_t>(f.height), 4);
    put(file, 26, 1, 2);
    put(file, 28, static_cast<std::uint16_t>(f.bit_count), 2);
    put(file, 46, f.colours_used, 4);
    for (std::size_t i = 0; i < pixel_bytes; ++i) file.push_back(static_cast<char>(i * 7 + 3));
    return file;
}

class ScratchBitmapTest : public ::testing::Test {
protected:
    test::TempCRoot root;
    const std::string path = "C:\\scratch\\panorama.bmp";
    void SetUp() override { std::filesystem::create_directory(root / "scratch"); }
    std::string host() const { return root / "scratch/panorama.bmp"; }
};

TEST_F(ScratchBitmapTest, ReadsWhatThePictureSaveWrote) {
    // 5 x 3 would need row padding, which the upload does not expect; 4 x 3 and 8 x 1 do not.
    for (auto [width, height] : {std::pair{4, 3}, std::pair{8, 1}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        rt::Pixels pixels{width, height, {}};
        for (int k = 0; k < width * height * 3; ++k) pixels.rgb.push_back(static_cast<std::uint8_t>(k * 11 + 5));
        std::filesystem::remove(host());
        rt::save_picture(rt::Picture::from_pixels(pixels), path);
        const std::string file = test::read_file(host());

        ScratchBitmap bitmap = read_scratch_bitmap(path);
        ASSERT_TRUE(bitmap.complete);
        EXPECT_EQ(bitmap.file_header.bfType, 0x4D42);  // "BM"
        EXPECT_EQ(bitmap.file_header.bfSize, file.size());
        EXPECT_EQ(bitmap.file_header.bfOffBits, 54u);
        EXPECT_EQ(bitmap.info_header.biSize, 40u);
        EXPECT_EQ(bitmap.info_header.biWidth, width);
        EXPECT_EQ(bitmap.info_header.biHeight, height);
        EXPECT_EQ(bitmap.info_header.biPlanes, 1);
        EXPECT_EQ(bitmap.info_header.biBitCount, 24);
        EXPECT_EQ(bitmap.info_header.biSizeImage, std::uint32_t(width * height * 3));
        EXPECT_EQ(bitmap.info_header.biXPelsPerMeter, 3780);
        EXPECT_EQ(bitmap.pixels, std::vector<unsigned char>(file.begin() + 54, file.end()));
        // The first row is the picture's bottom row, blue first.
        const std::size_t bottom = std::size_t(height - 1) * width * 3;
        EXPECT_EQ(bitmap.pixels[0], pixels.rgb[bottom + 2]);
        EXPECT_EQ(bitmap.pixels[2], pixels.rgb[bottom]);
    }
}

TEST_F(ScratchBitmapTest, TakesTheRowsFromRightBehindTheHeadersAndReadsNoMore) {
    Fields fields;
    fields.off_bits = 1000;  // not believed
    test::write_file(host(), crafted(fields, 4 * 2 * 3 + 100));
    ScratchBitmap bitmap = read_scratch_bitmap(path);
    ASSERT_TRUE(bitmap.complete);
    ASSERT_EQ(bitmap.pixels.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(bitmap.pixels[i], static_cast<unsigned char>(i * 7 + 3));
}

TEST_F(ScratchBitmapTest, ATamperedOrShortFileGivesNoPixelsAndNoUnbackedAllocation) {
    auto with = [](auto change) {
        Fields f;
        change(f);
        return f;
    };
    struct Case {
        const char* what;
        Fields fields;
        std::size_t pixel_bytes;
    };
    const Case cases[] = {
        {"huge width and height", with([](Fields& f) { f.width = f.height = 0x7FFFFFFF; }), 24},
        {"byte count just past 32 bits", with([](Fields& f) { f.width = 32768, f.height = 21846; }), 24},
        {"a gigabyte the file does not hold", with([](Fields& f) { f.width = f.height = 20000; }), 24},
        {"negative height", with([](Fields& f) { f.height = -2; }), 24},
        {"negative width and height", with([](Fields& f) { f.width = f.height = -2; }), 24},
        {"zero width", with([](Fields& f) { f.width = 0; }), 24},
        {"8 bits with a colour table", with([](Fields& f) { f.bit_count = 8, f.colours_used = 0xFFFFFFFF; }), 1024 + 8},
        {"32 bits", with([](Fields& f) { f.bit_count = 32; }), 32},
        {"negative bit count", with([](Fields& f) { f.bit_count = -24; }), 24},
        {"zero bit count", with([](Fields& f) { f.bit_count = 0; }), 24},
        {"rows one byte short", Fields{}, 23},
        {"no rows at all", Fields{}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = crafted(c.fields, c.pixel_bytes);
        test::write_file(host(), file);
        largest_allocation = 0;
        watching = true;
        ScratchBitmap bitmap = read_scratch_bitmap(path);
        watching = false;
        EXPECT_FALSE(bitmap.complete);
        EXPECT_TRUE(bitmap.pixels.empty());
        EXPECT_LE(largest_allocation, file.size() + 4096);
        EXPECT_EQ(bitmap.info_header.biWidth, c.fields.width);  // the headers as the file held them
        EXPECT_EQ(bitmap.info_header.biHeight, c.fields.height);
        EXPECT_EQ(bitmap.info_header.biBitCount, c.fields.bit_count);
    }
}

TEST_F(ScratchBitmapTest, AHeaderCutShortKeepsZeroesInTheFieldsItLacks) {
    const std::string whole = crafted(Fields{}, 24);
    struct Case { std::size_t length; std::uint16_t type; std::uint32_t off_bits; std::int32_t width; };
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {13, 0x4D42, 0, 0}, {14, 0x4D42, 54, 0},
                          {21, 0x4D42, 54, 0}, {22, 0x4D42, 54, 4}, {53, 0x4D42, 54, 4}, {54, 0x4D42, 54, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("file of " + std::to_string(c.length) + " bytes");
        test::write_file(host(), whole.substr(0, c.length));
        ScratchBitmap bitmap = read_scratch_bitmap(path);
        EXPECT_FALSE(bitmap.complete);
        EXPECT_TRUE(bitmap.pixels.empty());
        EXPECT_EQ(bitmap.file_header.bfType, c.type);
        EXPECT_EQ(bitmap.file_header.bfOffBits, c.off_bits);
        EXPECT_EQ(bitmap.info_header.biWidth, c.width);
        EXPECT_EQ(bitmap.info_header.biHeight, c.length >= 26 ? 2 : 0);
    }
}

TEST_F(ScratchBitmapTest, AMissingFileALinkOrAFolderAtTheNameGivesNothing) {
    test::TempDir outside;
    const std::string good = crafted(Fields{}, 24);
    test::write_file(outside / "real.bmp", good);

    auto expect_nothing = [&](const char* what) {
        SCOPED_TRACE(what);
        ScratchBitmap bitmap = read_scratch_bitmap(path);
        EXPECT_FALSE(bitmap.complete);
        EXPECT_TRUE(bitmap.pixels.empty());
        EXPECT_EQ(bitmap.file_header.bfType, 0);
        EXPECT_EQ(bitmap.info_header.biWidth, 0);
    };
    expect_nothing("no file");
    std::filesystem::create_symlink(outside / "real.bmp", host());
    expect_nothing("a link to a good bitmap outside the root");
    std::filesystem::remove(host());
    std::filesystem::create_directory(host());
    expect_nothing("a folder");
    std::filesystem::remove(host());
    std::filesystem::remove(root / "scratch");
    std::filesystem::create_directory_symlink(outside.path(), root / "scratch");
    std::filesystem::copy_file(outside / "real.bmp", outside / "panorama.bmp");
    expect_nothing("the folder a link to one holding a good bitmap");
}

}  // namespace
