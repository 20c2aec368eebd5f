// The OpenGL set-up of the viewer and the two redraw sequences: the model-view matrix holds
// only the sphere's turn and scale, the projection matrix the perspective and the camera, and
// display list 1 the clear and the sphere.
#include <exception>
#include <string>

#include "platform/app.h"
#include "platform/gl_api.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "viewer/form1.h"
#include "viewer/glinicializace.h"
#include "viewer/skipping_failure.h"

#ifndef TELVARA_SUPPORT_PHONE
#define TELVARA_SUPPORT_PHONE "0 (212) 000 00 00"
#endif

void TForm1::opengl_ayarlar1() {
    try {
        if (sphere_scale == 0) sphere_scale = 0.6f;
        rotation_x = 0;
        rotation_y = 0;
        rotation_z = 0;
        GLinicializace::setup_pixel_format(Picture1.hDC());
        HGLRC context = wglCreateContext(Picture1.hDC());
        wglMakeCurrent(Picture1.hDC(), context);
        auto& gl = gl_api();
        gl.glClearColor(0, 0, 0, 1);
        gl.glClearDepth(1.0);
        gl.glShadeModel(GL_FLAT);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glEnable(GL_TEXTURE_2D);
        LoadGLTextures();
    } catch (const std::exception&) {
        rt::MsgBox(std::string("Hata Oluştu - ") + TELVARA_SUPPORT_PHONE + " Telefona bildire bildirebilirsiniz?", 0, "");
        rt::App::End(1);
    }
}

// The sphere's turn and scale, the only content of the model-view matrix.
void TForm1::load_model_view() {
    auto& gl = gl_api();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    gl.glRotatef(rotation_x, 1, 0, 0);
    gl.glRotatef(rotation_y, 0, 1, 0);
    gl.glRotatef(rotation_z, 0, 0, 1);
    gl.glScalef(sphere_scale, sphere_scale, sphere_scale);
}

void TForm1::otoc() {
    load_model_view();
    skipping_failure([this] { Picture1_Paint(); });
}

void TForm1::Pohled() {
    auto& gl = gl_api();
    gl.glViewport(0, 0, rt::to_int32(Picture1.scale_width()), rt::to_int32(Picture1.scale_height()));
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    kamera();
}

void TForm1::kamera() {
    auto& gl = gl_api();
    double width = Picture1.scale_width();
    // A box of no height would make the aspect infinite; the window is never that small
    // while it is shown, but the projection must stay finite if it were.
    double height = Picture1.scale_height() > 0 ? Picture1.scale_height() : 1.0;
    gl.gluPerspective(static_cast<double>(field_of_view), width / height, 1.0, 100000.0);
    gl.gluLookAt(eye_x, eye_y, eye_z, target_x, target_y, target_z, 0, 1, 0);
}

void TForm1::Picture1_Paint() {
    auto& gl = gl_api();
    gl.glNewList(1, GL_COMPILE_AND_EXECUTE);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    skipping_failure([this] { Objekt(); });
    gl.glEndList();
    SwapBuffers(Picture1.hDC());
}

void TForm1::full_redraw() {
    otoc();
    Pohled();
    Picture1_Paint();
}

void TForm1::quick_redraw() {
    load_model_view();
    gl_api().glCallList(1);
    SwapBuffers(Picture1.hDC());
}

// --- GLinicializace ----------------------------------------------------------------------

namespace GLinicializace {

PIXELFORMATDESCRIPTOR requested_pixel_format() {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 24;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

void setup_pixel_format(HDC device_context) {
    PIXELFORMATDESCRIPTOR pfd = requested_pixel_format();
    std::int16_t format = rt::to_int16(ChoosePixelFormat(device_context, &pfd));
    if (format == 0) fatal_error("Could not retrieve pixel format!");
    SetPixelFormat(device_context, format, &pfd);
}

void fatal_error(std::string text) {
    rt::MsgBox("Fatal Error: " + text, 16, "Fatal Error In " + rt::App::Title());
    rt::App::End(1);
}

void setup_palette(HDC device_context) {
    PIXELFORMATDESCRIPTOR pfd{};
    int format = GetPixelFormat(device_context);
    DescribePixelFormat(device_context, format, 40, &pfd);
    if (!(pfd.dwFlags & PFD_NEED_PALETTE)) return;
    // The record holds 256 entries: a deeper format that still asks for a palette would
    // overrun it, so it gets none.
    if (pfd.cColorBits > 8) return;
    std::int32_t n = 1 << pfd.cColorBits;
    LOGPALETTE palette{};
    palette.palVersion = 0x0300;
    palette.palNumEntries = static_cast<WORD>(n);
    auto component = [](std::int32_t index, BYTE shift, BYTE bits) -> BYTE {
        std::int32_t largest = (1 << bits) - 1;
        if (largest <= 0) return 0;
        std::int32_t value = (index >> shift) & largest;
        return static_cast<BYTE>(value * 255 / largest);
    };
    for (std::int32_t i = 0; i < n; ++i) {
        PALETTEENTRY& entry = palette.palPalEntry[i];
        entry.peRed = component(i, pfd.cRedShift, pfd.cRedBits);
        entry.peGreen = component(i, pfd.cGreenShift, pfd.cGreenBits);
        entry.peBlue = component(i, pfd.cBlueShift, pfd.cBlueBits);
        entry.peFlags = 0;
    }
    HPALETTE handle = CreatePalette(&palette);
    if (handle != 0) {
        SelectPalette(device_context, handle, 0);
        RealizePalette(device_context);
    }
}

}  // namespace GLinicializace
