// The panorama sphere as the OpenGL call stream of one Objekt call, recorded without a context:
// the strip structure, the first and last vertices with their texture coordinates, the seam,
// the poles and the radius of every vertex. Objekt needs no context for this: it only feeds
// vertices, so nothing is forwarded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/gl_recorder.h"
#include "viewer/form1.h"

namespace {

struct Vertex {
    double x, y, z;  // the position as glVertex3f received it
    double s, t;     // the texture coordinate in force for it
};

// The strips of one call: every vertex with the texture coordinate sent just before it.
struct Stream {
    std::vector<std::vector<Vertex>> strips;
    std::vector<std::string> errors;  // calls out of place
};

Stream record_objekt() {
    test::GlRecorder recorder(false);
    Form1.Objekt();
    Stream stream;
    bool in_strip = false, colour_set = false, coordinate_set = false;
    double s = 0, t = 0;
    for (const test::GlCall& call : recorder.calls) {
        if (call.name == "glBegin") {
            if (in_strip) stream.errors.push_back("glBegin inside a strip");
            if (call.args.at(0) != GL_QUAD_STRIP) stream.errors.push_back("glBegin not of a quad strip");
            in_strip = true;
            colour_set = false;
            stream.strips.emplace_back();
        } else if (call.name == "glEnd") {
            if (!in_strip) stream.errors.push_back("glEnd outside a strip");
            in_strip = false;
        } else if (call.name == "glColor3f") {
            if (!in_strip || !stream.strips.back().empty()) stream.errors.push_back("colour not at a strip's start");
            if (call.args != std::vector<double>{1, 1, 1}) stream.errors.push_back("colour not white");
            colour_set = true;
        } else if (call.name == "glTexCoord2f") {
            s = call.args.at(0);
            t = call.args.at(1);
            coordinate_set = true;
        } else if (call.name == "glVertex3f") {
            if (!in_strip || !colour_set) stream.errors.push_back("vertex outside a white strip");
            if (!coordinate_set) stream.errors.push_back("vertex without its own texture coordinate");
            coordinate_set = false;
            stream.strips.back().push_back({call.args.at(0), call.args.at(1), call.args.at(2), s, t});
        } else {
            stream.errors.push_back("unexpected call " + call.name);
        }
    }
    if (in_strip) stream.errors.push_back("strip left open");
    return stream;
}

void expect_vertex(const Vertex& v, double x, double y, double z, double s, double t, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_NEAR(v.x, x, 0.001);
    EXPECT_NEAR(v.y, y, 0.001);
    EXPECT_NEAR(v.z, z, 1e-10);  // every z given here is 0
    EXPECT_EQ(v.s, s);
    EXPECT_EQ(v.t, t);
}

TEST(Objekt, EmitsThirtyTwoWhiteQuadStripsOfOneHundredThirtyVerticesAndNoNormal) {
    test::GlRecorder recorder(false);
    Form1.Objekt();
    EXPECT_EQ(recorder.count("glBegin"), 32u);
    EXPECT_EQ(recorder.count("glEnd"), 32u);
    EXPECT_EQ(recorder.count("glColor3f"), 32u);
    EXPECT_EQ(recorder.count("glVertex3f"), 4160u);
    EXPECT_EQ(recorder.count("glTexCoord2f"), 4160u);
    EXPECT_EQ(recorder.calls.size(), 32u * 3 + 4160u * 2);  // so no normal, no state change

    Stream stream = record_objekt();
    EXPECT_TRUE(stream.errors.empty()) << stream.errors.front();
    ASSERT_EQ(stream.strips.size(), 32u);
    for (const auto& strip : stream.strips) EXPECT_EQ(strip.size(), 130u);
}

TEST(Objekt, StartsAtTheSouthPoleAndEndsAtTheNorthPole) {
    Stream stream = record_objekt();
    ASSERT_EQ(stream.strips.size(), 32u);
    const auto& first = stream.strips.front();
    const auto& last = stream.strips.back();
    ASSERT_EQ(first.size(), 130u);
    ASSERT_EQ(last.size(), 130u);
    expect_vertex(first[0], 784.137, -7961.478, 0, 0, 0.03125, "first vertex");
    expect_vertex(first[1], 0, -8000, 0, 0, 0, "second vertex: the south pole");
    EXPECT_NEAR(first[1].x, 0, 1e-10);
    expect_vertex(last[128], 0, 8000, 0, 1, 1, "last but one vertex: the north pole");
    EXPECT_NEAR(last[128].x, 0, 1e-10);
    expect_vertex(last[129], 784.137, 7961.478, 0, 1, 0.96875, "last vertex");
}

TEST(Objekt, LaysTheTextureByLongitudeAndLatitudeWithTheSeamAtLongitudeZero) {
    Stream stream = record_objekt();
    ASSERT_EQ(stream.strips.size(), 32u);
    int wrong = 0;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok && ++wrong <= 10) ADD_FAILURE() << what;
    };
    for (int j = 0; j < 32; ++j) {
        const auto& strip = stream.strips[j];
        ASSERT_EQ(strip.size(), 130u);
        for (int i = 0; i <= 64; ++i) {
            const Vertex& upper = strip[2 * i];
            const Vertex& lower = strip[2 * i + 1];
            const std::string where = "band " + std::to_string(j) + " column " + std::to_string(i);
            // s runs with the column, t with the band's lower and upper edges: exact 64ths.
            check(upper.s == i / 64.0 && lower.s == i / 64.0, where + ": s");
            check(upper.t == (j + 1) / 32.0 && lower.t == j / 32.0, where + ": t");
            for (const Vertex* v : {&upper, &lower}) {
                check(std::fabs(std::hypot(v->x, v->y, v->z) - 8000) < 0.001, where + ": radius");
                // Longitude grows from +x towards +z; latitude from the south pole up.
                const double lat = (v == &upper ? j + 1.0 : double(j)) * 5.625 - 90;
                const double lon = i * 5.625;
                const double d = M_PI / 180;
                check(std::fabs(v->y - 8000 * std::sin(lat * d)) < 0.01, where + ": height");
                check(std::fabs(v->x - 8000 * std::cos(lat * d) * std::cos(lon * d)) < 0.01, where + ": x");
                check(std::fabs(v->z - 8000 * std::cos(lat * d) * std::sin(lon * d)) < 0.01, where + ": z");
            }
        }
        // The seam: column 64 lies where column 0 lies, with s = 1 instead of 0.
        for (std::size_t k : {0u, 1u}) {
            const Vertex& start = strip[k];
            const Vertex& end = strip[128 + k];
            const std::string where = "band " + std::to_string(j) + (k ? " lower" : " upper") + " seam";
            check(std::fabs(start.x - end.x) < 1e-10 && std::fabs(start.y - end.y) < 1e-10 &&
                      std::fabs(start.z - end.z) < 1e-10,
                  where + ": columns 0 and 64 apart");
            check(start.s == 0 && end.s == 1, where + ": s");
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Objekt, AllSixtyFiveVerticesOfAPoleCoincide) {
    Stream stream = record_objekt();
    ASSERT_EQ(stream.strips.size(), 32u);
    struct Pole { const char* name; const std::vector<Vertex>& strip; std::size_t offset; double y; double t; };
    for (const Pole& pole : {Pole{"south", stream.strips.front(), 1, -8000, 0},
                             Pole{"north", stream.strips.back(), 0, 8000, 1}}) {
        SCOPED_TRACE(pole.name);
        ASSERT_EQ(pole.strip.size(), 130u);
        for (std::size_t i = 0; i <= 64; ++i) {
            const Vertex& v = pole.strip[2 * i + pole.offset];
            EXPECT_NEAR(v.x, 0, 1e-10) << "column " << i;
            EXPECT_NEAR(v.z, 0, 1e-10) << "column " << i;
            EXPECT_EQ(v.y, pole.y) << "column " << i;
            EXPECT_EQ(v.t, pole.t) << "column " << i;
        }
    }
}

}  // namespace
