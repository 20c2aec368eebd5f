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
#include "support/program.h"
#include "support/files.h"
#include "support/wait.h"
#include "support/xclient.h"
#include "support/xvfb_server.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 1024, kHeight = 768;
// The banner box, 610 x 80 with a two-pixel edge, centred on the screen.
constexpr int kBannerLeft = 207, kBannerTop = 344, kBannerWidth = 610, kBannerHeight = 80;

struct Colour {
    double r = 0, g = 0, b = 0;
};

double difference(const Colour& a, const Colour& b) {
    return (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b)) / 3;
}

Colour pixel(const test::Image& image, int x, int y) {
    auto p = image.at(x, y);
    return {double(p[0]), double(p[1]), double(p[2])};
}

// The picture sampled as linear texture filtering does: texel centres at half-integers,
// wrapping around the horizon, clamped at the poles. (x, y) in picture pixels, y down.
Colour sample(const test::Image& picture, double x, double y) {
    const double u = x - 0.5, v = y - 0.5;
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    auto at = [&](int px, int py) {
        px = ((px % picture.width) + picture.width) % picture.width;
        py = std::clamp(py, 0, picture.height - 1);
        return pixel(picture, px, py);
    };
    Colour c;
    for (int dy = 0; dy <= 1; ++dy)
        for (int dx = 0; dx <= 1; ++dx) {
            const double w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const Colour p = at(x0 + dx, y0 + dy);
            c.r += w * p.r, c.g += w * p.g, c.b += w * p.b;
        }
    return c;
}

// Texture coordinates of what a screen pixel shows with the start values of the view:
// the ray from the eye through the pixel's centre, through perspective(100, 4/3, 1, 100000)
// and the look-at from (0, 0, 18) to the origin, meets the sphere of radius 8000 * 0.6; the
// hit's longitude (from +x towards +z) and latitude give s and t.
struct TexturePoint {
    double s, t;
};
TexturePoint seen_at(int px, int py) {
    const double pi = std::acos(-1.0);
    const double half = std::tan(100.0 / 2 * pi / 180);
    const double aspect = double(kWidth) / kHeight;
    const double nx = (px + 0.5) / kWidth * 2 - 1;
    const double ny = 1 - (py + 0.5) / kHeight * 2;
    // Eye space is world space moved by the eye: the camera looks down -z with +y up.
    const double dx = nx * half * aspect, dy = ny * half, dz = -1;
    const double ex = 0, ey = 0, ez = 18;
    const double radius = 8000 * 0.6;
    // |e + k d| = radius, k > 0
    const double a = dx * dx + dy * dy + dz * dz;
    const double b = 2 * (ex * dx + ey * dy + ez * dz);
    const double c = ex * ex + ey * ey + ez * ez - radius * radius;
    const double k = (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a);
    const double hx = ex + k * dx, hy = ey + k * dy, hz = ez + k * dz;
    double longitude = std::atan2(hz, hx) * 180 / pi;
    if (longitude < 0) longitude += 360;
    const double latitude = std::asin(hy / radius) * 180 / pi;
    return {longitude / 360, (latitude + 90) / 180};
}

// The picture's colour at a texture point: column s * width, row (1 - t) * height (rows of
// the picture run from the zenith down).
Colour texel(const test::Image& picture, TexturePoint p) {
    return sample(picture, p.s * picture.width, (1 - p.t) * picture.height);
}

bool in_banner(int x, int y) {
    return x >= kBannerLeft - 4 && x < kBannerLeft + kBannerWidth + 4 && y >= kBannerTop - 4 &&
           y < kBannerTop + kBannerHeight + 4;
}

// Points spread over the screen, clear of its edges, of the label in the top-left corner and,
// while it shows, of the banner.
std::vector<std::pair<int, int>> probe_points(bool banner_shown) {
    std::vector<std::pair<int, int>> points;
    for (int y = 60; y < kHeight - 20; y += 37)
        for (int x = 20; x < kWidth - 20; x += 41)
            if (!(banner_shown && in_banner(x, y))) points.emplace_back(x, y);
    return points;
}

// The mean difference between the screen and the picture laid on the sphere in a given way.
template <typename Layout>
double mean_difference(const test::Image& screen, const test::Image& picture,
                       const std::vector<std::pair<int, int>>& points, Layout layout) {
    double total = 0;
    for (auto [x, y] : points) total += difference(pixel(screen, x, y), texel(picture, layout(seen_at(x, y))));
    return total / double(points.size());
}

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
    const test::Image picture =
        test::decode_jpeg_file(std::string(test::source_dir) + "/assets/foto_buyuk.jpg");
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

    // The first textured frame, with the banner over it.
    test::Image early;
    ASSERT_TRUE(test::wait_until(
        [&] {
            hold_tour();
            early = client.screenshot();
            return banner_difference(early) < 4;  // the other banner is 22 off
        },
        10s, 50ms))
        << "the banner did not show; difference " << banner_difference(early);
    keep(early, "panorama_with_banner");

    auto identity = [](TexturePoint p) { return p; };
    const auto early_points = probe_points(true);
    EXPECT_LT(mean_difference(early, picture, early_points, identity), 6);

    // After the banner timer: gone, and the whole view is the panorama.
    test::Image late;
    ASSERT_TRUE(test::wait_until(
        [&] {
            hold_tour();
            late = client.screenshot();
            return banner_difference(late) > 40;
        },
        10s, 300ms))
        << "the banner is still shown";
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
