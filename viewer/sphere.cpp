// The panorama sphere: 32 latitude bands of 65 columns, radius 8000 around the origin, with
// texture coordinates that lay the whole panorama over it (longitude along s, latitude along
// t). Computed afresh at every compile of display list 1; the quick redraw only replays it.
#include <cmath>

#include "platform/gl_api.h"
#include "viewer/form1.h"

void TForm1::Objekt() {
    // The literal, not M_PI: the vertices must land where this value puts them.
    const double PI = 3.14159265358979;
    const int n = 64;
    const double TWOPI = 2 * PI;
    const double r = 80;
    const double centre_x = 0, centre_y = 0, centre_z = 0;
    auto& gl = gl_api();
    auto vertex = [&](double lat, double lon, double s, double t) {
        double px = centre_x + r * (std::cos(lat) * std::cos(lon));
        double py = centre_y + r * std::sin(lat);
        double pz = centre_z + r * (std::cos(lat) * std::sin(lon));
        gl.glTexCoord2f(static_cast<float>(s), static_cast<float>(t));
        gl.glVertex3f(static_cast<float>(px * 100), static_cast<float>(py * 100), static_cast<float>(pz * 100));
    };
    for (int j = 0; j <= n / 2 - TWOPI / n; ++j) {
        double lat_low = (j * TWOPI) / n - PI / 2;
        double lat_high = ((j + 1) * TWOPI) / n - PI / 2;
        gl.glBegin(GL_QUAD_STRIP);
        gl.glColor3f(1, 1, 1);
        for (int i = 0; i <= n; ++i) {
            double lon = (i * TWOPI) / n;
            double s = static_cast<double>(i) / n;
            vertex(lat_high, lon, s, 2.0 * (j + 1) / n);  // the upper vertex first
            vertex(lat_low, lon, s, 2.0 * j / n);
        }
        gl.glEnd();
    }
}
