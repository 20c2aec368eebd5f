// The viewer's foundation in this process, on the binary's own Xvfb with Mesa's real OpenGL:
// the view state after Load and the OpenGL set-up, the pixel format asked for, the matrices
// and frames of the two redraw sequences (read back from the real context), the banners'
// layout of Resize, the banner timer, the cursor's display count and the orderly end. Where
// the point is which platform calls happen, win32_api() entries are replaced by recorders
// that forward to the real ones; gl_api() calls are recorded by test::GlRecorder.
#include <gtest/gtest.h>

#include <GL/glx.h>

#include "support/gl_recorder.h"
#include "support/scoped_win32.h"
#include "support/files.h"
#include "support/wait.h"
#include "support/xclient.h"
#include "support/xvfb_environment.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/app.h"
#include "platform/forms.h"
#include "platform/gl_api.h"
#include "platform/win32.h"
#include "viewer/form1.h"
#include "viewer/glinicializace.h"
#include "viewer/prnscr.h"
#include "shell/frm_ayarlar.h"

namespace {

using namespace std::chrono_literals;

// --- recorders of platform calls ---------------------------------------------------------

struct SetPixelFormatCall {
    HDC dc;
    int format;
    PIXELFORMATDESCRIPTOR descriptor;
};

struct PlatformCalls {
    std::optional<int> choose_answer;  // empty: ask the real ChoosePixelFormat
    bool forward_set_up = true;        // SetPixelFormat and wglCreateContext go to the real ones
    std::vector<HDC> choose_dc;
    std::vector<PIXELFORMATDESCRIPTOR> chosen;
    std::vector<int> choose_results;
    std::vector<SetPixelFormatCall> set;
    int contexts_created = 0;
};

// ShowCursor answers the display count after its own change: one up and one down reads it.
int cursor_count() {
    ShowCursor(1);
    return ShowCursor(0);
}

// Runs a step that ends the program and answers the status it ended with.
template <typename Step>
std::optional<int> end_status(Step&& step) {
    test::EndCatcher catcher;
    try {
        step();
    } catch (const test::ProgramEnded& ended) {
        return ended.status;
    }
    return std::nullopt;
}

// --- the program's message boxes ---------------------------------------------------------

struct Box {
    std::string title;
    std::string text;
};

// Plays the user for the boxes that a step of this process shows. The box is modal and runs
// on this thread, so a thread with a connection of its own waits for each box, reads its
// title and text (the box carries it as _TELVARA_MESSAGE), and presses Return on it.
class BoxCloser {
public:
    BoxCloser() : thread_([this] { run(); }) {}
    ~BoxCloser() { finish(); }

    // The boxes shown since the closer started, in order.
    std::vector<Box> finish() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
        std::lock_guard lock(mutex_);
        return boxes_;
    }

private:
    void run() {
        test::XClient x(test::shared_server().display());
        std::vector<Window> closed;
        while (!stop_) {
            for (Window w : x.children(x.root())) {
                if (!x.has_property(w, "_TELVARA_MESSAGE") || !x.is_viewable(w)) continue;
                if (std::find(closed.begin(), closed.end(), w) != closed.end()) continue;
                {
                    std::lock_guard lock(mutex_);
                    boxes_.push_back({x.property_string(w, "WM_NAME"), x.property_string(w, "_TELVARA_MESSAGE")});
                }
                closed.push_back(w);
                test::wait_until([&] { return x.focused_window() == w; }, 2s);
                x.key(XK_Return);
                if (!x.wait_gone(w, 2s) && x.window_exists(w)) x.send_close_request(w);
            }
            std::this_thread::sleep_for(10ms);
        }
    }

    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Box> boxes_;
    std::thread thread_;  // last: it starts once the rest is ready
};

// --- matrices ----------------------------------------------------------------------------

using Matrix = std::array<double, 16>;  // column-major, as OpenGL keeps it

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) m[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    return m;
}

// The matrix that gluPerspective multiplies on, from its manual page.
Matrix perspective(double fovy_degrees, double aspect, double z_near, double z_far) {
    const double f = 1.0 / std::tan(fovy_degrees * M_PI / 360.0);
    Matrix m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (z_far + z_near) / (z_near - z_far);
    m[11] = -1;
    m[14] = 2 * z_far * z_near / (z_near - z_far);
    return m;
}

// The matrix that gluLookAt multiplies on, from its manual page.
Matrix look_at(std::array<double, 3> eye, std::array<double, 3> centre, std::array<double, 3> up) {
    auto normalised = [](std::array<double, 3> v) {
        double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<double, 3>{v[0] / length, v[1] / length, v[2] / length};
    };
    auto cross = [](std::array<double, 3> a, std::array<double, 3> b) {
        return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    auto f = normalised({centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]});
    auto s = cross(f, normalised(up));
    auto u = cross(normalised(s), f);
    Matrix turn{};
    for (int i = 0; i < 3; ++i) {
        turn[i * 4 + 0] = s[i];
        turn[i * 4 + 1] = u[i];
        turn[i * 4 + 2] = -f[i];
    }
    turn[15] = 1;
    Matrix move{};
    move[0] = move[5] = move[10] = move[15] = 1;
    move[12] = -eye[0];
    move[13] = -eye[1];
    move[14] = -eye[2];
    return multiply(turn, move);
}

Matrix read_matrix(GLenum which) {
    Matrix m{};
    glGetDoublev(which, m.data());
    return m;
}

// OpenGL keeps its matrices in single precision.
void expect_matrix_near(const Matrix& actual, const Matrix& expected, const char* what) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 2e-6 * std::max(1.0, std::fabs(expected[i])))
            << what << " element " << i << " (column " << i / 4 << ", row " << i % 4 << ")";
}

// Where the first call of a name stands in a stream; the stream's size when it is absent.
std::size_t index_of(const std::vector<test::GlCall>& calls, const std::string& name, std::size_t from = 0) {
    for (std::size_t i = from; i < calls.size(); ++i)
        if (calls[i].name == name) return i;
    return calls.size();
}

// --- the fixture -------------------------------------------------------------------------

class Viewer : public ::testing::Test {
protected:
    // Shows the viewer as Main does for "/s" and lets the loop deliver what the server sends.
    static void show_viewer() {
        Form1.show();
        rt::pump_messages(100);
    }

    void record_pixel_format_calls() {
        api_.replace(&Win32Api::ChoosePixelFormat, [this](HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
            platform_.choose_dc.push_back(dc);
            platform_.chosen.push_back(*pfd);
            int result = platform_.choose_answer ? *platform_.choose_answer : api_.found().ChoosePixelFormat(dc, pfd);
            platform_.choose_results.push_back(result);
            return result;
        });
        api_.replace(&Win32Api::SetPixelFormat, [this](HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) {
            platform_.set.push_back({dc, format, *pfd});
            return platform_.forward_set_up ? api_.found().SetPixelFormat(dc, format, pfd) : BOOL{0};
        });
        api_.replace(&Win32Api::wglCreateContext, [this](HDC dc) {
            ++platform_.contexts_created;
            return platform_.forward_set_up ? api_.found().wglCreateContext(dc) : HGLRC{0};
        });
    }

    // Buffer swaps are counted and, while a GlRecorder runs, written into its stream, so that a
    // test sees which frame each GL call belongs to.
    void record_swaps() {
        api_.replace(&Win32Api::SwapBuffers, [this](HDC dc) {
            if (test::GlRecorder* recorder = test::GlRecorder::active) recorder->calls.push_back({"SwapBuffers", {}});
            return api_.found().SwapBuffers(dc);
        });
    }

    test::TempCRoot c_root_;  // the scratch bitmap of the texture loader goes here
    test::ScopedWin32 api_;
    PlatformCalls platform_;
};

// --- view state and pixel format ---------------------------------------------------------

TEST_F(Viewer, ViewStateAfterLoadAndSetUp) {
    show_viewer();
    EXPECT_EQ(Form1.sphere_scale, 0.6f);
    EXPECT_EQ(Form1.rotation_x, 0.0f);
    EXPECT_EQ(Form1.rotation_y, 0.0f);
    EXPECT_EQ(Form1.rotation_z, 0.0f);
    EXPECT_EQ(Form1.field_of_view, 100);
    EXPECT_EQ(Form1.eye_x, 0.0f);
    EXPECT_EQ(Form1.eye_y, 0.0f);
    EXPECT_EQ(Form1.eye_z, 18.0f);
    EXPECT_EQ(Form1.target_x, 0.0f);
    EXPECT_EQ(Form1.target_y, 0.0f);
    EXPECT_EQ(Form1.target_z, 0.0f);
    // The form covers the screen, and Picture1 fills it.
    EXPECT_EQ(Form1.pixel_width(), 1024);
    EXPECT_EQ(Form1.pixel_height(), 768);
    EXPECT_EQ(Form1.Picture1.scale_width(), 1024.0f);
    EXPECT_EQ(Form1.Picture1.scale_height(), 768.0f);
}

TEST_F(Viewer, SetUpKeepsANonZeroScaleButZeroesTheTurns) {
    Form1.sphere_scale = 2.5f;
    Form1.rotation_x = 30;
    Form1.rotation_y = -12;
    Form1.rotation_z = 7;
    show_viewer();
    EXPECT_EQ(Form1.sphere_scale, 2.5f);
    EXPECT_EQ(Form1.rotation_x, 0.0f);
    EXPECT_EQ(Form1.rotation_y, 0.0f);
    EXPECT_EQ(Form1.rotation_z, 0.0f);
}

TEST_F(Viewer, AsksForADoubleBufferedOpenGlFormatWithoutDrawToWindow) {
    record_pixel_format_calls();
    show_viewer();
    ASSERT_EQ(platform_.chosen.size(), 1u);
    const PIXELFORMATDESCRIPTOR& pfd = platform_.chosen[0];
    EXPECT_EQ(pfd.nSize, 40);
    EXPECT_EQ(pfd.nVersion, 1);
    EXPECT_EQ(pfd.dwFlags, 0x21u);
    EXPECT_EQ(pfd.dwFlags & PFD_DRAW_TO_WINDOW, 0u);
    EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(pfd.cColorBits, 24);
    EXPECT_EQ(pfd.cDepthBits, 24);
    EXPECT_EQ(pfd.iLayerType, PFD_MAIN_PLANE);
    // Every other field is 0: no alpha, accumulation, stencil or auxiliary buffer.
    PIXELFORMATDESCRIPTOR expected{};
    expected.nSize = 40;
    expected.nVersion = 1;
    expected.dwFlags = PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL;
    expected.cColorBits = 24;
    expected.cDepthBits = 24;
    EXPECT_EQ(std::memcmp(&pfd, &expected, sizeof pfd), 0);

    // The chosen format goes to SetPixelFormat with the same descriptor, on the same box, and
    // the context is made on it.
    ASSERT_EQ(platform_.choose_results.size(), 1u);
    EXPECT_NE(platform_.choose_results[0], 0);
    ASSERT_EQ(platform_.set.size(), 1u);
    EXPECT_EQ(platform_.set[0].dc, platform_.choose_dc[0]);
    EXPECT_EQ(platform_.set[0].format, platform_.choose_results[0]);
    EXPECT_EQ(std::memcmp(&platform_.set[0].descriptor, &expected, sizeof expected), 0);
    EXPECT_EQ(platform_.contexts_created, 1);
}

// The GLX configuration of the current context and the visual its windows must have.
VisualID context_visual(Display* d) {
    int config_id = 0;
    glXQueryContext(d, glXGetCurrentContext(), GLX_FBCONFIG_ID, &config_id);
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(d, DefaultScreen(d), &count);
    int visual = 0;
    for (int i = 0; i < count; ++i) {
        int id = 0;
        glXGetFBConfigAttrib(d, configs[i], GLX_FBCONFIG_ID, &id);
        if (id == config_id) glXGetFBConfigAttrib(d, configs[i], GLX_VISUAL_ID, &visual);
    }
    if (configs) XFree(configs);
    return static_cast<VisualID>(visual);
}

VisualID window_visual(Display* d, Window w) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, w, &attributes)) return 0;
    return XVisualIDFromVisual(attributes.visual);
}

// The format the server gives is the one asked for: no buffer that was not asked for (a
// stencil beside the depth buffer would make every clear of the depth buffer a masked one),
// even when that takes another visual than the screen's default. The box had that visual
// from the creation of its window: the window the set-up was handed is the box's window
// still, the one the context draws to, with the banners inside it and the box in its place.
TEST_F(Viewer, GetsTheFormatAskedForOnTheWindowTheBoxWasCreatedWith) {
    record_pixel_format_calls();
    show_viewer();
    GLint depth = 0, stencil = -1, alpha = -1, red = 0, double_buffer = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_DOUBLEBUFFER, &double_buffer);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(stencil, 0);
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(red, 8);
    EXPECT_TRUE(double_buffer);

    const HWND box = Form1.Picture1.hWnd();
    ASSERT_EQ(platform_.choose_dc.size(), 1u);
    EXPECT_EQ(platform_.choose_dc[0], box) << "the box's handle changed during the set-up";
    EXPECT_NE(GetPixelFormat(box), 0);
    Display* d = glXGetCurrentDisplay();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(glXGetCurrentDrawable(), box);
    const VisualID visual = context_visual(d);
    ASSERT_NE(visual, 0u);
    EXPECT_EQ(window_visual(d, box), visual);

    test::XClient x(test::shared_server().display());
    EXPECT_EQ(x.parent(box), Form1.hWnd());
    std::vector<Window> in_form = x.children(Form1.hWnd());
    std::sort(in_form.begin(), in_form.end());
    std::vector<Window> expected{box, Form1.Picture2.hWnd()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(in_form, expected) << "a window of the box was left behind or is missing";
    for (rt::PictureBox* child : {&Form1.Foto_Buyuk, &Form1.Foto_Kucuk, &Form1.Foto_Orta_Mesaj, &Form1.Foto_Dusuk_Mesaj})
        EXPECT_EQ(x.parent(child->hWnd()), box) << child->name();
    RECT client{};
    ASSERT_TRUE(GetClientRect(box, &client));
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    EXPECT_EQ(x.geometry(box), (test::Geometry{0, 0, 1024, 768}));
}

// Setting a format only confirms the visual that a window was created with: on a box of the
// default visual, a format of another visual is refused and the window stays as it was; one
// of its own visual is taken, once.
TEST_F(Viewer, SettingAFormatOnlyConfirmsTheWindowsVisual) {
    show_viewer();
    Display* d = glXGetCurrentDisplay();
    ASSERT_NE(d, nullptr);
    const HWND plain = Form1.Picture2.hWnd();  // the help box draws no OpenGL
    const VisualID own = window_visual(d, plain);
    ASSERT_EQ(own, XVisualIDFromVisual(DefaultVisual(d, DefaultScreen(d))));
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(d, DefaultScreen(d), &count);
    int other_format = 0, own_format = 0;
    for (int i = 0; i < count; ++i) {
        int visual = 0, drawable = 0;
        glXGetFBConfigAttrib(d, configs[i], GLX_VISUAL_ID, &visual);
        glXGetFBConfigAttrib(d, configs[i], GLX_DRAWABLE_TYPE, &drawable);
        if (visual == 0 || !(drawable & GLX_WINDOW_BIT)) continue;
        if (static_cast<VisualID>(visual) == own) {
            if (!own_format) own_format = i + 1;
        } else if (!other_format) {
            other_format = i + 1;
        }
    }
    if (configs) XFree(configs);
    ASSERT_NE(other_format, 0) << "the server has no configuration of another visual";
    ASSERT_NE(own_format, 0) << "the server has no configuration of the default visual";

    const PIXELFORMATDESCRIPTOR pfd = GLinicializace::requested_pixel_format();
    test::XClient x(test::shared_server().display());
    EXPECT_EQ(SetPixelFormat(plain, other_format, &pfd), 0);
    EXPECT_EQ(GetPixelFormat(plain), 0);
    EXPECT_EQ(Form1.Picture2.hWnd(), plain);
    EXPECT_EQ(window_visual(d, plain), own);
    EXPECT_EQ(x.parent(plain), Form1.hWnd());

    EXPECT_EQ(SetPixelFormat(plain, own_format, &pfd), 1);
    EXPECT_EQ(GetPixelFormat(plain), own_format);
    EXPECT_EQ(SetPixelFormat(plain, own_format, &pfd), 0) << "a window takes its format once";
    EXPECT_EQ(Form1.Picture2.hWnd(), plain);
}

// No pixel format: the fatal box, then the end; nothing of the set-up after it runs.
TEST_F(Viewer, NoPixelFormatShowsTheFatalBoxAndEnds) {
    record_pixel_format_calls();
    platform_.choose_answer = 0;
    platform_.forward_set_up = false;
    BoxCloser closer;
    // A window of the program's own that is not the viewer, so that only the call is tried.
    HDC dc = FrmAyarlar.Picture1.hDC();
    EXPECT_EQ(end_status([&] { GLinicializace::setup_pixel_format(dc); }), 1);
    std::vector<Box> boxes = closer.finish();
    EXPECT_EQ(platform_.chosen.size(), 1u);
    EXPECT_TRUE(platform_.set.empty());
    EXPECT_EQ(platform_.contexts_created, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Fatal Error In " + rt::App::Title());
    EXPECT_EQ(boxes[0].text, "Fatal Error: Could not retrieve pixel format!");
}

// The same through the viewer's Load: the set-up stops at the fatal box, its own error box
// does not follow, and nothing of Load after the set-up (subclass, hotkeys, cursor) happens.
TEST_F(Viewer, NoPixelFormatEndsTheViewerLoadAfterOneBox) {
    record_pixel_format_calls();
    platform_.choose_answer = 0;
    platform_.forward_set_up = false;
    const int cursor_before = cursor_count();
    test::GlRecorder gl(false);
    std::optional<int> status;
    std::vector<Box> boxes;
    {
        BoxCloser closer;
        status = end_status([] { Form1.load(); });
        boxes = closer.finish();
    }
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(platform_.set.empty());
    EXPECT_EQ(platform_.contexts_created, 0);
    EXPECT_TRUE(gl.calls.empty()) << gl.calls.front().name;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Fatal Error: Could not retrieve pixel format!");
    EXPECT_EQ(cursor_count(), cursor_before);
    EXPECT_EQ(GLinicializace::wheel_old_proc, nullptr);
    EXPECT_EQ(PrnScr::print_screen_old_proc, nullptr);
    EXPECT_TRUE(rt::App::TaskVisible());
    EXPECT_FALSE(Form1.shown());
}

// --- the redraw sequences ----------------------------------------------------------------

TEST_F(Viewer, FullRedrawSetsViewportAndMatricesAndPresentsTwoFrames) {
    show_viewer();
    record_swaps();
    test::GlRecorder gl;
    Form1.full_redraw();
    const std::vector<test::GlCall>& calls = gl.calls;

    ASSERT_EQ(gl.count("glViewport"), 1u);
    EXPECT_EQ(gl.of("glViewport")[0].args, (std::vector<double>{0, 0, 1024, 768}));
    ASSERT_EQ(gl.count("gluPerspective"), 1u);
    EXPECT_EQ(gl.of("gluPerspective")[0].args, (std::vector<double>{100.0, 1024.0 / 768.0, 1.0, 100000.0}));
    ASSERT_EQ(gl.count("gluLookAt"), 1u);
    EXPECT_EQ(gl.of("gluLookAt")[0].args, (std::vector<double>{0, 0, 18, 0, 0, 0, 0, 1, 0}));

    // Display list 1 is compiled (and drawn) twice, each time starting with the clear, and
    // each compile is presented; the first frame comes before the new viewport and camera.
    ASSERT_EQ(gl.count("glNewList"), 2u);
    for (const test::GlCall& c : gl.of("glNewList"))
        EXPECT_EQ(c.args, (std::vector<double>{1, GL_COMPILE_AND_EXECUTE}));
    EXPECT_EQ(gl.count("glEndList"), 2u);
    ASSERT_EQ(gl.count("glClear"), 2u);
    for (const test::GlCall& c : gl.of("glClear"))
        EXPECT_EQ(c.args, (std::vector<double>{GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}));
    EXPECT_EQ(gl.count("SwapBuffers"), 2u);
    const std::size_t first_list = index_of(calls, "glNewList");
    const std::size_t first_swap = index_of(calls, "SwapBuffers");
    const std::size_t viewport = index_of(calls, "glViewport");
    const std::size_t second_list = index_of(calls, "glNewList", first_list + 1);
    const std::size_t second_swap = index_of(calls, "SwapBuffers", first_swap + 1);
    EXPECT_EQ(index_of(calls, "glClear"), first_list + 1);
    EXPECT_LT(index_of(calls, "glScalef"), first_list);
    EXPECT_LT(first_swap, viewport);
    EXPECT_LT(viewport, index_of(calls, "gluPerspective"));
    EXPECT_LT(index_of(calls, "gluPerspective"), index_of(calls, "gluLookAt"));
    EXPECT_LT(index_of(calls, "gluLookAt"), second_list);
    EXPECT_LT(second_list, second_swap);
    EXPECT_EQ(second_swap, calls.size() - 1);

    // What the real context holds now: the camera on the projection matrix, only the scale
    // on the model-view matrix.
    GLint real_viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, real_viewport);
    EXPECT_EQ(std::vector<GLint>(real_viewport, real_viewport + 4), (std::vector<GLint>{0, 0, 1024, 768}));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    expect_matrix_near(read_matrix(GL_PROJECTION_MATRIX),
                       multiply(perspective(100, 1024.0 / 768.0, 1, 100000), look_at({0, 0, 18}, {0, 0, 0}, {0, 1, 0})),
                       "projection");
    Matrix scale{};
    scale[0] = scale[5] = scale[10] = 0.6f;
    scale[15] = 1;
    expect_matrix_near(read_matrix(GL_MODELVIEW_MATRIX), scale, "model-view");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Viewer, QuickRedrawReplaysTheListAndPresentsOneFrame) {
    show_viewer();
    Form1.rotation_x = 12;
    Form1.rotation_y = -40;
    record_swaps();
    test::GlRecorder gl;
    Form1.quick_redraw();
    std::vector<std::string> names;
    for (const test::GlCall& c : gl.calls) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"glMatrixMode", "glLoadIdentity", "glRotatef", "glRotatef", "glRotatef",
                                               "glScalef", "glCallList", "SwapBuffers"}));
    EXPECT_EQ(gl.count("glNewList"), 0u);
    EXPECT_EQ(gl.count("glClear"), 0u);
    ASSERT_EQ(gl.count("glCallList"), 1u);
    EXPECT_EQ(gl.of("glCallList")[0].args, (std::vector<double>{1}));
    EXPECT_EQ(api_.count("SwapBuffers"), 1u);
    // The turns and the scale, in the order x, y, z; z stays 0.
    const auto rotations = gl.of("glRotatef");
    ASSERT_EQ(rotations.size(), 3u);
    EXPECT_EQ(rotations[0].args, (std::vector<double>{12, 1, 0, 0}));
    EXPECT_EQ(rotations[1].args, (std::vector<double>{-40, 0, 1, 0}));
    EXPECT_EQ(rotations[2].args, (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(gl.of("glScalef")[0].args, (std::vector<double>{0.6f, 0.6f, 0.6f}));
    // The projection is the one of the last full redraw; the mode is back on model-view.
    expect_matrix_near(read_matrix(GL_PROJECTION_MATRIX),
                       multiply(perspective(100, 1024.0 / 768.0, 1, 100000), look_at({0, 0, 18}, {0, 0, 0}, {0, 1, 0})),
                       "projection");
}

// Bringing the viewer up lays it out at the screen's size only: no Resize runs with a size
// that the form had on its way there (zero, or its stored size).
TEST_F(Viewer, StartUpDrawsAtTheScreenSizeOnly) {
    test::GlRecorder gl;
    show_viewer();
    rt::pump_messages(200);
    ASSERT_GE(gl.count("glViewport"), 1u);
    for (const test::GlCall& c : gl.of("glViewport"))
        EXPECT_EQ(c.args, (std::vector<double>{0, 0, 1024, 768}));
    for (const test::GlCall& c : gl.of("gluPerspective")) EXPECT_EQ(c.args[1], 1024.0 / 768.0);
}

// --- layout, banner timer, cursor and the end --------------------------------------------

TEST_F(Viewer, ResizeCentresBothBanners) {
    show_viewer();
    test::XClient x(test::shared_server().display());
    for (rt::PictureBox* banner : {&Form1.Foto_Dusuk_Mesaj, &Form1.Foto_Orta_Mesaj}) {
        SCOPED_TRACE(banner->name());
        EXPECT_EQ(banner->left(), 207.0f);
        EXPECT_EQ(banner->top(), 344.0f);
        EXPECT_EQ(banner->width(), 610.0f);
        EXPECT_EQ(banner->height(), 80.0f);
        // The window is there too (Picture1 and the form sit at the screen's origin).
        EXPECT_EQ(x.geometry(banner->hWnd()), (test::Geometry{207, 344, 610, 80}));
    }

    // Other form sizes through the form's own Resize; nothing clamps a negative position.
    struct Case {
        int width, height;
        float left, top;
    };
    const Case cases[] = {
        {1366, 768, 378, 344},
        {1365, 768, 377.5f, 344},  // half a pixel, kept as the single it is
        {600, 768, -5, 344},
        {600, 70, -5, -5},
        {1024, 768, 207, 344},
    };
    const double tx = rt::Screen::TwipsPerPixelX(), ty = rt::Screen::TwipsPerPixelY();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Form1.move(0, 0, c.width * tx, c.height * ty);
        rt::pump_messages(50);
        EXPECT_EQ(Form1.Picture1.scale_width(), static_cast<float>(c.width));
        EXPECT_EQ(Form1.Picture1.scale_height(), static_cast<float>(c.height));
        for (rt::PictureBox* banner : {&Form1.Foto_Dusuk_Mesaj, &Form1.Foto_Orta_Mesaj}) {
            EXPECT_EQ(banner->left(), c.left) << banner->name();
            EXPECT_EQ(banner->top(), c.top) << banner->name();
            EXPECT_EQ(banner->width(), 610.0f) << banner->name();
            EXPECT_EQ(banner->height(), 80.0f) << banner->name();
        }
    }
}

// Label1's place is stored in twips, as the form's: 120 twips from the top are 8 pixels at
// 96 dpi and 10 at 120, the dpi that the desktop publishes as Xft.dpi.
struct LabelPlace {
    int dpi;
    float top_pixels;
};
void PrintTo(const LabelPlace& place, std::ostream* out) { *out << place.dpi << " dpi"; }
class Label1Place : public Viewer, public ::testing::WithParamInterface<LabelPlace> {};

TEST_P(Label1Place, StandsAt120TwipsFromTheTop) {
    test::XClient(test::shared_server().display()).set_xft_dpi(GetParam().dpi);
    show_viewer();
    ASSERT_EQ(rt::Screen::TwipsPerPixelY(), 1440.0f / static_cast<float>(GetParam().dpi))
        << "the program read the dpi before it was published";
    EXPECT_EQ(Form1.Label1.left, 0.0f);
    EXPECT_EQ(Form1.Label1.top, GetParam().top_pixels);
}

INSTANTIATE_TEST_SUITE_P(Dpi, Label1Place, ::testing::Values(LabelPlace{96, 8}, LabelPlace{120, 10}),
                         [](const auto& place) { return std::to_string(place.param.dpi) + "dpi"; });

TEST_F(Viewer, BannerTimerHidesBothBannersOnceAndStops) {
    show_viewer();
    test::XClient x(test::shared_server().display());
    // Mesa's largest texture is not 1024, so the medium-quality banner is the one shown.
    ASSERT_TRUE(Form1.Foto_Orta_Mesaj.visible());
    EXPECT_FALSE(Form1.Foto_Dusuk_Mesaj.visible());
    EXPECT_TRUE(x.wait_mapped(Form1.Foto_Orta_Mesaj.hWnd()));
    EXPECT_TRUE(Form1.Timer2.enabled());
    EXPECT_EQ(Form1.Timer2.interval_ms, 5000);

    Form1.Timer2_Timer();
    EXPECT_FALSE(Form1.Foto_Orta_Mesaj.visible());
    EXPECT_FALSE(Form1.Foto_Dusuk_Mesaj.visible());
    EXPECT_FALSE(Form1.Timer2.enabled());
    EXPECT_TRUE(Form1.Timer1.enabled());
    EXPECT_TRUE(x.wait_unmapped(Form1.Foto_Orta_Mesaj.hWnd()));
    EXPECT_FALSE(x.is_viewable(Form1.Foto_Dusuk_Mesaj.hWnd()));

    // A later Resize lays the hidden banners out, and nothing shows them again.
    Form1.move(0, 0, 800 * rt::Screen::TwipsPerPixelX(), 600 * rt::Screen::TwipsPerPixelY());
    rt::pump_messages(100);
    EXPECT_EQ(Form1.Foto_Orta_Mesaj.left(), 95.0f);
    EXPECT_FALSE(Form1.Foto_Orta_Mesaj.visible());
    EXPECT_FALSE(Form1.Foto_Dusuk_Mesaj.visible());
    EXPECT_FALSE(Form1.Timer2.enabled());
}

TEST_F(Viewer, LoadHidesTheCursorOnceAndTheTeardownShowsItAgain) {
    const int before = cursor_count();
    show_viewer();
    EXPECT_EQ(cursor_count(), before - 1);
    // The subclassed procedures are in place until the teardown.
    EXPECT_EQ(GLinicializace::wheel_old_proc, &rt::runtime_window_proc);
    EXPECT_EQ(PrnScr::print_screen_old_proc, &rt::runtime_window_proc);

    EXPECT_EQ(end_status([] { viewer_teardown(); }), 0);
    EXPECT_EQ(cursor_count(), before);
    // Both windows have their own procedure back (setting it again answers the one in place).
    EXPECT_EQ(SetWindowLongA(Form1.Picture1.hWnd(), GWL_WNDPROC, rt::runtime_window_proc), &rt::runtime_window_proc);
    EXPECT_EQ(SetWindowLongA(Form1.hWnd(), GWL_WNDPROC, rt::runtime_window_proc), &rt::runtime_window_proc);
}

// Deactivate, Unload and Terminate each end the viewer the orderly way.
class ViewerEnd : public Viewer, public ::testing::WithParamInterface<const char*> {};

TEST_P(ViewerEnd, EventRunsTheTeardown) {
    const int before = cursor_count();
    show_viewer();
    const std::string event = GetParam();
    std::optional<int> status = end_status([&] {
        if (event == "Deactivate") {
            Form1.Form_Deactivate();
        } else if (event == "Terminate") {
            Form1.Form_Terminate();
        } else {
            // The close request of a window manager, through the message loop.
            test::XClient x(test::shared_server().display());
            x.send_close_request(Form1.hWnd());
            for (int i = 0; i < 100; ++i) rt::pump_messages(20);
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(cursor_count(), before);
}

INSTANTIATE_TEST_SUITE_P(Events, ViewerEnd, ::testing::Values("Deactivate", "Unload", "Terminate"),
                         [](const auto& test_info) { return std::string(test_info.param); });

}  // namespace
