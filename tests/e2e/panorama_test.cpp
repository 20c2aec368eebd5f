// The panorama on the screen: the program runs as "/s" on a 1024 x 768 Xvfb with a temporary
// C: root, and the pixels it shows are compared with the built-in picture projected the way the
// camera sees it at start (perspective 100 degrees, eye 18 units from the centre, sphere scaled
// by 0.6): the centre of the screen shows the texel at (0.75, 0.5), and points all over the
// screen match, so a mirrored, upside-down or turned texture shows. The medium-quality banner
// covers the middle for the first five seconds and is gone after.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/image.h"
#include "support/panorama_view.h"
#include "support/program.h"
#include "support/files.h"
#include "support/wait.h"
#include "support/xclient.h"
#include "support/xvfb_server.h"

namespace {

using namespace std::chrono_literals;

using test::Colour;
using test::TexturePoint;
using test::difference;
using test::kBannerHeight;
using test::kBannerLeft;
using test::kBannerTop;
using test::kBannerWidth;
using test::mean_difference;
using test::pixel;
using test::probe_points;
using test::sample;

constexpr int kWidth = test::kViewWidth, kHeight = test::kViewHeight;

class PanoramaOnScreen : public ::testing::Test {
protected:
    test::XvfbServer server{screen_options()};
    static test::XvfbOptions screen_options() {
        test::XvfbOptions options;
        options.width = kWidth;
        options.height = kHeight;
        return options;
    }
    test::TempDir c_root;
    test::TempDir config;
    const test::Image& picture = test::built_in_panorama();
    const test::Image banner =
        test::decode_jpeg_file(std::string(test::source_dir) + "/assets/foto_orta_mesaj.jpg");

    // Screenshots go where TELVARA_TEST_SHOTS points, for a person to look at.
    void keep(const test::Image& shot, const std::string& name) {
        if (const char* folder = std::getenv("TELVARA_TEST_SHOTS"))
            test::save_png(shot, std::string(folder) + "/" + name + ".png");
    }

    // How far the banner box's inside (inside the two-pixel edge) is from the banner picture.
    double banner_difference(const test::Image& screen) {
        double total = 0;
        int n = 0;
        for (int y = 0; y < kBannerHeight - 4; y += 3)
            for (int x = 0; x < kBannerWidth - 4; x += 5, ++n)
                total += difference(pixel(screen, kBannerLeft + 2 + x, kBannerTop + 2 + y), pixel(banner, x, y));
        return total / n;
    }
};

TEST_F(PanoramaOnScreen, ShowsThePanoramaUprightUnmirroredWithTheBannerForTheFirstSeconds) {
    test::ProgramOptions options;
    options.args = {"/s"};
    options.env = {{"DISPLAY", server.display()}, {"TELVARA_C_ROOT", c_root.path()}, {"XDG_CONFIG_HOME", config.path()}};
    test::Program program(options);
    test::XClient client(server.display());
    const Window window = client.find_window("Telvara Ekran Koruyucusu", 10s);
    ASSERT_NE(window, 0u) << program.stderr_text();
    ASSERT_TRUE(client.wait_mapped(window, 10s));

    // A key press starts the tour's wait over without touching the view; pressed now and
    // then, it keeps the view at its start values for the whole test.
    auto hold_tour = [&] { client.key(XK_Shift_L); };

    // The first textured frame, with the banner over it: the banner and the panorama around
    // it may come in either order, and the picture counts once both are there.
    auto identity = [](TexturePoint p) { return p; };
    const auto early_points = probe_points(true);
    test::Image early;
    ASSERT_TRUE(test::wait_until(
        [&] {
            hold_tour();
            early = client.screenshot();
            // The other banner is 22 off.
            return banner_difference(early) < 4 && mean_difference(early, picture, early_points, identity) < 6;
        },
        10s, 50ms))
        << "no frame showed the banner over the panorama; banner difference " << banner_difference(early)
        << ", panorama difference " << mean_difference(early, picture, early_points, identity);
    keep(early, "panorama_with_banner");

    // After the banner timer: gone, and the whole view is the panorama.
    ASSERT_TRUE(test::wait_until(
        [&] {
            hold_tour();
            return banner_difference(client.screenshot()) > 40;
        },
        10s, 300ms))
        << "the banner is still shown";
    // Once its window has gone, the panorama under it is drawn again: the picture is taken
    // when the program has handled that.
    hold_tour();
    ASSERT_TRUE(client.ping(window)) << "the viewer did not answer";
    const test::Image late = client.screenshot();
    keep(late, "panorama_without_banner");
    ASSERT_FALSE(program.wait_exit(0ms).has_value()) << "the viewer ended: " << program.stderr_text();

    // The centre of the screen shows longitude 270 on the equator: texel (0.75, 0.5). The
    // centre lies where four pixels meet; their mean is what it shows.
    Colour centre;
    for (int y : {kHeight / 2 - 1, kHeight / 2})
        for (int x : {kWidth / 2 - 1, kWidth / 2}) {
            const Colour p = pixel(late, x, y);
            centre.r += p.r / 4, centre.g += p.g / 4, centre.b += p.b / 4;
        }
    const Colour expected = sample(picture, 0.75 * picture.width, 0.5 * picture.height);
    EXPECT_LT(difference(centre, expected), 6)
        << "centre " << centre.r << "," << centre.g << "," << centre.b << " instead of " << expected.r << ","
        << expected.g << "," << expected.b;

    // Every probe point matches the picture as projected; each wrong layout is far off.
    const auto points = probe_points(false);
    const double right = mean_difference(late, picture, points, identity);
    EXPECT_LT(right, 6);
    struct Wrong {
        const char* what;
        TexturePoint (*layout)(TexturePoint);
    };
    const Wrong wrong[] = {
        {"mirrored", [](TexturePoint p) { return TexturePoint{1 - p.s, p.t}; }},
        {"upside down", [](TexturePoint p) { return TexturePoint{p.s, 1 - p.t}; }},
        {"turned a quarter", [](TexturePoint p) { return TexturePoint{p.s + 0.25, p.t}; }},
        {"turned a half", [](TexturePoint p) { return TexturePoint{p.s + 0.5, p.t}; }},
    };
    for (const Wrong& w : wrong)
        EXPECT_GT(mean_difference(late, picture, points, w.layout), 2 * right + 10)
            << "the screen cannot tell the picture from the picture " << w.what;
}

}  // namespace
