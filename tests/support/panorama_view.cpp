// The start view of the built-in panorama (see panorama_view.h): a ray from the eye through
// each pixel's centre, met with the sphere, gives the texel that the pixel shows.
#include "support/panorama_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "support/program.h"

namespace test {

double difference(const Colour& a, const Colour& b) {
    return (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b)) / 3;
}

Colour pixel(const Image& image, int x, int y) {
    auto p = image.at(x, y);
    return {double(p[0]), double(p[1]), double(p[2])};
}

Colour sample(const Image& picture, double x, double y) {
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

// The ray through perspective(100, 4/3, 1, 100000) and the look-at from (0, 0, 18) to the
// origin meets the sphere of radius 8000 * 0.6; the hit's longitude (from +x towards +z) and
// latitude give s and t.
TexturePoint seen_at(int px, int py) {
    const double pi = std::acos(-1.0);
    const double half = std::tan(100.0 / 2 * pi / 180);
    const double aspect = double(kViewWidth) / kViewHeight;
    const double nx = (px + 0.5) / kViewWidth * 2 - 1;
    const double ny = 1 - (py + 0.5) / kViewHeight * 2;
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

Colour texel(const Image& picture, TexturePoint p) {
    return sample(picture, p.s * picture.width, (1 - p.t) * picture.height);
}

bool in_banner(int x, int y) {
    return x >= kBannerLeft - 4 && x < kBannerLeft + kBannerWidth + 4 && y >= kBannerTop - 4 &&
           y < kBannerTop + kBannerHeight + 4;
}

std::vector<std::pair<int, int>> probe_points(bool banner_shown) {
    std::vector<std::pair<int, int>> points;
    for (int y = 60; y < kViewHeight - 20; y += 37)
        for (int x = 20; x < kViewWidth - 20; x += 41)
            if (!(banner_shown && in_banner(x, y))) points.emplace_back(x, y);
    return points;
}

const Image& built_in_panorama() {
    static const Image picture = decode_jpeg_file(std::string(source_dir) + "/assets/foto_buyuk.jpg");
    return picture;
}

bool shows_start_view(const Image& screen) {
    if (screen.width != kViewWidth || screen.height != kViewHeight) return false;
    static const std::vector<std::pair<int, int>> points = probe_points(true);
    return mean_difference(screen, built_in_panorama(), points, [](TexturePoint p) { return p; }) < 6;
}

}  // namespace test
