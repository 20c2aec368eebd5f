// JPEG decoding of the form runtime's pictures: fixtures made with libjpeg's compressor
// (baseline, progressive, grey) come back with their colours in red-green-blue order and rows
// top-down; damaged data is refused with error 481; the built-in pictures decode at their sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "assets/assets.h"
#include "support/jpeg_fixture.h"
#include "platform/errors.h"
#include "platform/picture.h"

namespace {

// Eight distinct colours, away from the ends of the range so that no channel clips in the
// colour conversion.
const std::vector<std::uint8_t> four_by_two = {
    200, 40, 40,    40, 200, 40,    40, 40, 200,    220, 220, 220,   // top row
    30, 30, 30,     210, 200, 50,   50, 190, 200,   190, 60, 180,    // bottom row
};

void expect_colours(const rt::Pixels& pixels, const std::vector<std::uint8_t>& expected, int channels) {
    ASSERT_EQ(pixels.rgb.size(), static_cast<std::size_t>(pixels.width * pixels.height * 3));
    for (int i = 0; i < pixels.width * pixels.height; ++i)
        for (int c = 0; c < 3; ++c) {
            const int want = expected[static_cast<std::size_t>(i * channels + (channels == 3 ? c : 0))];
            const int got = pixels.rgb[static_cast<std::size_t>(i * 3 + c)];
            EXPECT_NEAR(got, want, 6) << "pixel " << i % pixels.width << "," << i / pixels.width << " channel " << c;
        }
}

void expect_invalid_picture(std::span<const unsigned char> data, const std::string& what) {
    try {
        rt::decode_jpeg(data);
        ADD_FAILURE() << what << " decoded";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 481) << what;
        EXPECT_EQ(e.description(), "Invalid picture") << what;
    }
}

TEST(DecodeJpeg, BaselineAndProgressiveKeepColoursAndRowOrder) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        auto jpeg = test::make_jpeg(4, 2, four_by_two, {.progressive = progressive});
        rt::Pixels pixels = rt::decode_jpeg(jpeg);
        EXPECT_EQ(pixels.width, 4);
        EXPECT_EQ(pixels.height, 2);
        expect_colours(pixels, four_by_two, 3);
    }
}

TEST(DecodeJpeg, GreyPictureComesBackAsThreeEqualChannels) {
    const std::vector<std::uint8_t> grey = {10, 80, 160, 250, 40, 120, 200, 0};
    for (bool progressive : {false, true}) {
        auto jpeg = test::make_jpeg(4, 2, grey, {.progressive = progressive, .grey = true});
        rt::Pixels pixels = rt::decode_jpeg(jpeg);
        ASSERT_EQ(pixels.width, 4);
        ASSERT_EQ(pixels.height, 2);
        expect_colours(pixels, grey, 1);
    }
}

TEST(DecodeJpeg, DamagedDataIsAnInvalidPicture) {
    // A picture large enough that cutting it short ends inside the compressed rows, where
    // libjpeg would only warn and fill the rest with grey.
    std::vector<std::uint8_t> noise(64 * 64 * 3);
    std::srand(7);
    for (auto& sample : noise) sample = static_cast<std::uint8_t>(std::rand());
    for (bool progressive : {false, true}) {
        const auto jpeg = test::make_jpeg(64, 64, noise, {.progressive = progressive});
        const std::string kind = progressive ? "progressive " : "baseline ";
        ASSERT_NO_THROW(rt::decode_jpeg(jpeg));
        expect_invalid_picture(std::span(jpeg).first(jpeg.size() * 4 / 5), kind + "cut at 80%");
        expect_invalid_picture(std::span(jpeg).first(jpeg.size() / 10), kind + "cut inside the headers");
        expect_invalid_picture(std::span(jpeg).first(2), kind + "start of image only");
        auto no_header = jpeg;
        no_header[0] = 0;  // the start-of-image marker
        expect_invalid_picture(no_header, kind + "without its first marker");
    }
    expect_invalid_picture({}, "no bytes");
    const std::string text = "this is not a picture at all";
    expect_invalid_picture(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()), "text");
}

TEST(DecodeJpeg, BuiltInPicturesDecodeAtTheirSizes) {
    struct Case { const char* name; assets::Blob jpeg; int width, height; };
    const Case cases[] = {
        {"foto_buyuk", assets::foto_buyuk(), 2048, 2048},
        {"foto_kucuk", assets::foto_kucuk(), 1024, 1024},
        {"foto_orta_mesaj", assets::foto_orta_mesaj(), 610, 80},
        {"foto_dusuk_mesaj", assets::foto_dusuk_mesaj(), 610, 80},
        {"help_picture (progressive)", assets::help_picture(), 650, 286},
        {"icon", assets::icon(), 48, 48},
    };
    for (const Case& c : cases) {
        rt::Pixels pixels = rt::decode_jpeg(c.jpeg);
        EXPECT_EQ(pixels.width, c.width) << c.name;
        EXPECT_EQ(pixels.height, c.height) << c.name;
        EXPECT_EQ(pixels.rgb.size(), static_cast<std::size_t>(c.width * c.height * 3)) << c.name;
    }
}

TEST(Picture, DecodesOnFirstUseAndOnce) {
    const auto jpeg = test::make_jpeg(4, 2, four_by_two);
    rt::Picture picture(jpeg);
    EXPECT_FALSE(picture.empty());
    const rt::Pixels& first = picture.pixels();
    EXPECT_EQ(&first, &picture.pixels());
    EXPECT_EQ(picture.width(), 4);
    EXPECT_EQ(picture.height(), 2);

    // Damage shows when the picture is first used, not when it is made.
    const unsigned char damaged[] = {0xFF, 0xD8, 0xFF, 0x00};
    rt::Picture bad(damaged);
    try {
        bad.pixels();
        ADD_FAILURE() << "damaged picture decoded";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 481);
    }

    rt::Picture none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.width(), 0);
    EXPECT_EQ(none.height(), 0);
}

}  // namespace
