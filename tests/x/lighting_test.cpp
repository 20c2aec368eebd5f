// The lighting presets of F3 to F8 in this process, read back from the viewer's real OpenGL
// context after each key: the light colours, what is enabled, the material, shading, blending
// and line state, and that each preset draws once and leaves the view alone. The open
// components of F7 and F8 are checked against the choice that viewer/lighting.cpp documents.
#include <GL/gl.h>

#include <array>
#include <string>

#include "viewer_input_fixture.h"

namespace input_test {
namespace {

using Vec = std::array<float, 4>;

Vec light(GLenum light_name, GLenum parameter) {
    Vec v{-7, -7, -7, -7};
    glGetLightfv(light_name, parameter, v.data());
    return v;
}

Vec material(GLenum parameter) {
    Vec v{-7, -7, -7, -7};
    glGetMaterialfv(GL_FRONT, parameter, v.data());
    return v;
}

GLint integer(GLenum name) {
    GLint v[4] = {-7, -7, -7, -7};
    glGetIntegerv(name, v);
    return v[0];
}

bool on(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

struct Colours {
    Vec ambient, diffuse, specular;
};

void expect_light0(const Colours& c) {
    EXPECT_EQ(light(GL_LIGHT0, GL_AMBIENT), c.ambient);
    EXPECT_EQ(light(GL_LIGHT0, GL_DIFFUSE), c.diffuse);
    EXPECT_EQ(light(GL_LIGHT0, GL_SPECULAR), c.specular);
}

void expect_lit(bool lit) {
    EXPECT_EQ(on(GL_LIGHTING), lit);
    EXPECT_EQ(on(GL_LIGHT0), lit);
    EXPECT_EQ(on(GL_LIGHT1), lit);
}

// What F8 sets besides LIGHT0, and what F3 leaves in place.
void expect_f8_state() {
    EXPECT_TRUE(on(GL_COLOR_MATERIAL));
    EXPECT_EQ(integer(GL_COLOR_MATERIAL_FACE), GL_FRONT_AND_BACK);
    EXPECT_EQ(integer(GL_COLOR_MATERIAL_PARAMETER), GL_AMBIENT_AND_DIFFUSE);
    EXPECT_EQ(material(GL_SHININESS)[0], 128);
    EXPECT_TRUE(on(GL_TEXTURE_2D));
    GLint polygon_mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
    EXPECT_EQ(polygon_mode[0], GL_FILL);
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_FLAT);
    EXPECT_TRUE(on(GL_NORMALIZE));
    EXPECT_TRUE(on(GL_LINE_SMOOTH));
    EXPECT_TRUE(on(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(integer(GL_LINE_SMOOTH_HINT), GL_DONT_CARE);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 0.5f);
}

const Colours kF4{{0, 11, 0, 0}, {0, 100, 0, 0}, {0, 0, 0, 0}};
const Colours kF5{{11, 0, 0, 0}, {100, 0, 0, 0}, {0, 0, 0, 0}};
const Colours kF6{{0, 0, 25, 5}, {0, 0, 100, 5}, {0, 0, 0, 5}};
const Colours kF7{{55, 255, 0, 1}, {1000, 1000, 0, 1}, {1000, 1000, 0, 1}};
const Colours kF8{{0, 0.35f, 0.45f, 1}, {0, 1.1f, 1.3f, 1}, {0.8f, 0, 0, 1}};

using Presets = ShownViewer;

TEST_F(Presets, TheSetUpLeavesLightingOffAndF3AsFirstKeyKeepsItOff) {
    expect_lit(false);
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_FLAT);
    EXPECT_FALSE(on(GL_BLEND));
    test::GlRecorder gl;
    press(VK_F3);
    expect_lit(false);
    EXPECT_FALSE(on(GL_COLOR_MATERIAL));
    EXPECT_EQ(gl.count("glNewList"), 1u);
}

TEST_F(Presets, EachPresetSetsItsLightDrawsOnceAndLeavesTheView) {
    struct Case {
        std::int16_t key;
        const char* name;
        const Colours* colours;  // null: F3, lighting off
    };
    const Case cases[] = {{VK_F4, "F4", &kF4}, {VK_F5, "F5", &kF5}, {VK_F6, "F6", &kF6},
                          {VK_F7, "F7", &kF7}, {VK_F8, "F8", &kF8}, {VK_F3, "F3", nullptr}};
    // Away from the start values, so a preset that reset them would show.
    Form1.field_of_view = 87;
    Form1.sphere_scale = 1.75f;
    Form1.rotation_x = -33;
    Form1.rotation_y = 412;
    for (int round = 0; round < 2; ++round) {  // the same key again sets the same and draws again
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round + 1));
            const ViewState before = view_state();
            Form1.tour_counter = 40;
            test::GlRecorder gl;
            press(c.key);
            EXPECT_EQ(view_state(), before);
            EXPECT_EQ(Form1.tour_counter.value_or(-1), 0);
            expect_lit(c.colours != nullptr);
            if (c.colours) expect_light0(*c.colours);
            // LIGHT1 is switched on but never given colours: it stays black.
            EXPECT_EQ(light(GL_LIGHT1, GL_DIFFUSE), (Vec{0, 0, 0, 1}));
            EXPECT_EQ(light(GL_LIGHT1, GL_SPECULAR), (Vec{0, 0, 0, 1}));
            // One draw inside otoc, after the last state change, then the projection again.
            EXPECT_EQ(gl.count("glNewList"), 1u);
            EXPECT_EQ(gl.count("glCallList"), 0u);
            EXPECT_EQ(gl.count("gluPerspective"), 1u);
            std::size_t list = gl.calls.size(), last_state = 0, projection = 0;
            for (std::size_t i = 0; i < gl.calls.size(); ++i) {
                const std::string& name = gl.calls[i].name;
                if (name == "glNewList") list = i;
                if (name == "gluPerspective") projection = i;
                if (list == gl.calls.size() &&
                    (name == "glEnable" || name == "glDisable" || name == "glLightfv" || name == "glLineWidth"))
                    last_state = i;
            }
            EXPECT_LT(last_state, list);
            EXPECT_LT(list, projection);
            ASSERT_EQ(gl.of("gluPerspective").size(), 1u);
            EXPECT_EQ(gl.of("gluPerspective")[0].args[0], 87) << "the projection is loaded unchanged";
        }
    }
}

TEST_F(Presets, F4ThenF5LeavesNoGreen) {
    press(VK_F4);
    expect_light0(kF4);
    press(VK_F5);
    expect_light0(kF5);
    EXPECT_EQ(light(GL_LIGHT0, GL_AMBIENT), (Vec{11, 0, 0, 0}));
    EXPECT_EQ(light(GL_LIGHT0, GL_DIFFUSE), (Vec{100, 0, 0, 0}));
}

TEST_F(Presets, F6CarriesAlphaFiveInAllThreeVectors) {
    press(VK_F6);
    EXPECT_EQ(light(GL_LIGHT0, GL_AMBIENT)[3], 5);
    EXPECT_EQ(light(GL_LIGHT0, GL_DIFFUSE)[3], 5);
    EXPECT_EQ(light(GL_LIGHT0, GL_SPECULAR)[3], 5);
    expect_light0(kF6);
}

TEST_F(Presets, F8SetsMaterialShadingBlendingAndLines) {
    test::GlRecorder gl;
    press(VK_F8);
    expect_lit(true);
    expect_light0(kF8);
    expect_f8_state();
    // The front ambient goes in as chosen (colour tracking replaces it when drawing; what the
    // context reports for it afterwards differs between drivers, so it is not read back).
    const auto ambient = gl.of("glMaterialfv");
    ASSERT_EQ(ambient.size(), 2u);
    EXPECT_EQ(ambient[0].args, (std::vector<double>{GL_FRONT, GL_AMBIENT, 2, 3, 0, 1}));
    EXPECT_EQ(ambient[1].args[0], GL_FRONT);
    EXPECT_EQ(ambient[1].args[1], GL_SHININESS);
    EXPECT_EQ(ambient[1].args[2], 128);
}

TEST_F(Presets, F8ThenF3TurnsOnlyTheLightsOff) {
    press(VK_F8);
    press(VK_F3);
    expect_lit(false);
    expect_f8_state();
}

TEST_F(Presets, F8ThenF4GivesF4sColoursWithF8sOtherState) {
    press(VK_F8);
    press(VK_F4);
    expect_lit(true);
    expect_light0(kF4);
    expect_f8_state();
}

TEST_F(Presets, TheRestOfTheViewerDrawsInThePresetsState) {
    // The state lasts: a later key that redraws does not undo it.
    press(VK_F5);
    press(VK_NEXT);
    press(VK_HOME);
    press(VK_F1);
    expect_lit(true);
    expect_light0(kF5);
}

}  // namespace
}  // namespace input_test
