// The lighting presets of F3 to F8. Each sets only what it names; what an earlier preset set
// stays. The sphere sends no normals and no light is placed, so every vertex is lit with
// OpenGL's default normal and LIGHT0's default position; LIGHT1 keeps its black colours.
//
// The components left open by the design, as chosen here (red, green, blue, alpha):
//   F7 ambient (55, 255, 0, 1), diffuse (1000, 1000, 0, 1), specular (1000, 1000, 0, 1):
//      a yellow light far above 1; the lit colour is clamped to 1 before it modulates the
//      texture, so the panorama keeps its red and green and loses its blue;
//   F8 ambient (0, 0.35, 0.45, 1), diffuse (0, 1.1, 1.3, 1), specular (0.8, 0, 0, 1) and the
//      front material ambient (2, 3, 0, 1): a cool, bright light without red of its own (red
//      comes only from the scene's default ambient, a fifth of the texture's).
// Only F7's blue and F8's green and blue reach the lit colour (no material specular is set,
// and colour tracking replaces F8's material ambient before anything is drawn).
#include "platform/gl_api.h"
#include "viewer/form1.h"

namespace {

struct LightColours {
    float ambient[4], diffuse[4], specular[4];
};

constexpr LightColours kF4{{0, 11, 0, 0}, {0, 100, 0, 0}, {0, 0, 0, 0}};
constexpr LightColours kF5{{11, 0, 0, 0}, {100, 0, 0, 0}, {0, 0, 0, 0}};
constexpr LightColours kF6{{0, 0, 25, 5}, {0, 0, 100, 5}, {0, 0, 0, 5}};
constexpr LightColours kF7{{55, 255, 0, 1}, {1000, 1000, 0, 1}, {1000, 1000, 0, 1}};
constexpr LightColours kF8{{0, 0.35f, 0.45f, 1}, {0, 1.1f, 1.3f, 1}, {0.8f, 0, 0, 1}};
constexpr float kF8MaterialAmbient[4] = {2, 3, 0, 1};

}  // namespace

void TForm1::lighting_preset(int key) {
    auto& gl = gl_api();
    auto load = [&](const float (&values)[4]) -> const float* {
        for (int i = 0; i < 4; ++i) light_params[static_cast<std::size_t>(i)] = values[i];
        return light_params.data();
    };
    if (key == VK_F3) {
        gl.glDisable(GL_LIGHTING);
        gl.glDisable(GL_LIGHT0);
        gl.glDisable(GL_LIGHT1);
    } else {
        const LightColours& colours = key == VK_F4 ? kF4 : key == VK_F5 ? kF5 : key == VK_F6 ? kF6 : key == VK_F7 ? kF7 : kF8;
        gl.glEnable(GL_LIGHTING);
        gl.glEnable(GL_LIGHT0);
        gl.glEnable(GL_LIGHT1);
        gl.glLightfv(GL_LIGHT0, GL_AMBIENT, load(colours.ambient));
        gl.glLightfv(GL_LIGHT0, GL_DIFFUSE, load(colours.diffuse));
        gl.glLightfv(GL_LIGHT0, GL_SPECULAR, load(colours.specular));
        if (key == VK_F8) {
            gl.glMaterialfv(GL_FRONT, GL_AMBIENT, load(kF8MaterialAmbient));
            gl.glEnable(GL_COLOR_MATERIAL);
            gl.glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            light_params[0] = 128;
            gl.glMaterialfv(GL_FRONT, GL_SHININESS, light_params.data());
            gl.glEnable(GL_TEXTURE_2D);
            gl.glPolygonMode(GL_FRONT, GL_FILL);
            gl.glShadeModel(GL_FLAT);
            gl.glEnable(GL_NORMALIZE);
            gl.glEnable(GL_LINE_SMOOTH);
            gl.glEnable(GL_BLEND);
            gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            gl.glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
            gl.glLineWidth(0.5f);
        }
    }
    otoc();
    Pohled();
}
