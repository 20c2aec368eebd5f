// What the viewer shows of the built-in panorama at start, on a 1024 x 768 screen: the picture
// projected the way the camera sees it with the start values of the view (perspective 100
// degrees, eye 18 units from the centre, sphere of radius 8000 scaled by 0.6), so that a test
// can compare the pixels on the screen with it. Knows nothing of X; the screen is a picture.
#pragma once

#include <utility>
#include <vector>

#include "support/image.h"

namespace test {

constexpr int kViewWidth = 1024, kViewHeight = 768;

struct Colour {
    double r = 0, g = 0, b = 0;
};

// The mean of the three channels' absolute differences.
double difference(const Colour& a, const Colour& b);
Colour pixel(const Image& image, int x, int y);

// The picture sampled as linear texture filtering does: texel centres at half-integers,
// wrapping around the horizon, clamped at the poles. (x, y) in picture pixels, y down.
Colour sample(const Image& picture, double x, double y);

// Texture coordinates: s around the horizon, t from the nadir (0) to the zenith (1).
struct TexturePoint {
    double s, t;
};
// What a screen pixel shows with the start values of the view.
TexturePoint seen_at(int px, int py);
// The picture's colour at a texture point (rows of the picture run from the zenith down).
Colour texel(const Image& picture, TexturePoint p);

// The banner box, 610 x 80 with a two-pixel edge, centred on the screen.
constexpr int kBannerLeft = 207, kBannerTop = 344, kBannerWidth = 610, kBannerHeight = 80;
bool in_banner(int x, int y);

// Points spread over the screen, clear of its edges, of the label in the top-left corner and,
// while it shows, of the banner.
std::vector<std::pair<int, int>> probe_points(bool banner_shown);

// The mean difference between the screen and the picture laid on the sphere in a given way.
template <typename Layout>
double mean_difference(const Image& screen, const Image& picture, const std::vector<std::pair<int, int>>& points,
                       Layout layout) {
    double total = 0;
    for (auto [x, y] : points) total += difference(pixel(screen, x, y), texel(picture, layout(seen_at(x, y))));
    return total / double(points.size());
}

// The 2048 x 2048 panorama, decoded from the source tree once.
const Image& built_in_panorama();

// The screen shows the panorama at its start view, with or without the banner over the
// middle: an untextured sphere, another view or another picture are far off.
bool shows_start_view(const Image& screen);

}  // namespace test
