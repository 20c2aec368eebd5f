// The mouse wheel in this process: wheel_proc and scroll_move on the shown viewer, with a
// recording procedure standing in for the one that the subclassing replaced, so the tests see
// what is handed on, in which state and with which result; and restore_wheel after a
// subclassing that had failed.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/scoped_win32.h"
#include "viewer/glinicializace.h"
#include "viewer_input_fixture.h"

namespace input_test {
namespace {

struct Handed {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    std::int32_t field_of_view;  // as the replaced procedure saw it
    std::size_t lists;           // display lists compiled before it ran
};

std::vector<Handed> g_handed;
test::GlRecorder* g_gl = nullptr;
constexpr LRESULT kReplacedResult = 0x5A5A;

LRESULT recording_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    g_handed.push_back({window, message, wparam, lparam, Form1.field_of_view, g_gl ? g_gl->count("glNewList") : 0});
    return kReplacedResult + static_cast<LRESULT>(g_handed.size());
}

LRESULT failing_procedure(HWND, UINT, WPARAM, LPARAM) { throw std::runtime_error("the replaced procedure failed"); }

constexpr WPARAM wheel(int delta, WPARAM key_bits = 0) {
    return (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16) | key_bits;
}

class Wheel : public ShownViewer {
protected:
    void SetUp() override {
        ShownViewer::SetUp();
        saved_ = GLinicializace::wheel_old_proc;
        GLinicializace::wheel_old_proc = recording_procedure;
        g_handed.clear();
    }
    void TearDown() override {
        GLinicializace::wheel_old_proc = saved_;
        g_gl = nullptr;
    }
    LRESULT turn(WPARAM wparam, LPARAM lparam = 0) {
        return GLinicializace::wheel_proc(Form1.Picture1.hWnd(), WM_MOUSEWHEEL, wparam, lparam);
    }

    WNDPROC saved_ = nullptr;
};

TEST_F(Wheel, TheBoxIsSubclassedWithWheelProc) {
    ASSERT_NE(saved_, nullptr);
    EXPECT_EQ(saved_, rt::runtime_window_proc);
    EXPECT_EQ(test::current_procedure(Form1.Picture1.hWnd()), GLinicializace::wheel_proc);
}

TEST_F(Wheel, EachMessageMovesFourDegreesWithinTheRange) {
    struct Step {
        std::int32_t from;
        WPARAM wparam;
        std::int32_t to;
        const char* what;
    };
    const Step steps[] = {
        {100, wheel(-120), 104, "toward the user widens"},
        {104, wheel(-120), 108, "toward"},
        {108, wheel(-120), 112, "toward"},
        {100, wheel(120), 96, "away narrows"},
        {118, wheel(-120), 120, "toward stops at 120"},
        {120, wheel(-120), 120, "toward at 120 stays"},
        {62, wheel(120), 60, "away stops at 60"},
        {60, wheel(120), 60, "away at 60 stays"},
        {100, wheel(0), 96, "a delta of 0 narrows"},
        {100, wheel(-120, MK_SHIFT | MK_CONTROL | MK_LBUTTON), 104, "key bits do not turn a toward"},
        {100, wheel(120, MK_RBUTTON | MK_MBUTTON | 0xFFE0), 96, "low-word bits do not turn an away"},
        {100, wheel(0, 0xFFFF), 96, "bits alone are a delta of 0"},
        {100, wheel(-360), 104, "three notches at once are one step"},
        {100, wheel(720), 96, "six notches away are one step"},
        {100, wheel(-32768), 104, "the largest delta toward"},
        {100, wheel(32767), 96, "the largest delta away"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Form1.field_of_view = s.from;
        Form1.tour_counter = 77;
        const ViewState before = view_state();
        test::GlRecorder gl;
        g_gl = &gl;
        g_handed.clear();
        LRESULT result = turn(s.wparam, 0x00200010);
        g_gl = nullptr;
        EXPECT_EQ(Form1.field_of_view, s.to);
        ViewState expected = before;
        expected.field_of_view = s.to;
        EXPECT_EQ(view_state(), expected) << "only the field of view changes";
        EXPECT_EQ(Form1.tour_counter.value_or(-1), 77) << "the wheel leaves the tour's count alone";
        // A full redraw on every message, also when the clamp kept the value.
        EXPECT_EQ(gl.count("glNewList"), 2u);
        ASSERT_EQ(gl.of("gluPerspective").size(), 1u);
        EXPECT_EQ(gl.of("gluPerspective")[0].args[0], s.to);
        // Then the message goes on unchanged, after the zoom and its redraw.
        ASSERT_EQ(g_handed.size(), 1u);
        EXPECT_EQ(g_handed[0].window, Form1.Picture1.hWnd());
        EXPECT_EQ(g_handed[0].message, WM_MOUSEWHEEL);
        EXPECT_EQ(g_handed[0].wparam, s.wparam);
        EXPECT_EQ(g_handed[0].lparam, 0x00200010);
        EXPECT_EQ(g_handed[0].field_of_view, s.to);
        EXPECT_EQ(g_handed[0].lists, 2u);
        EXPECT_EQ(result, kReplacedResult + 1);
    }
}

TEST_F(Wheel, RunsOfMessagesReachTheBoundsAndStayThere) {
    std::vector<std::int32_t> seen;
    for (int n = 0; n < 3; ++n) {
        turn(wheel(-120));
        seen.push_back(Form1.field_of_view);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{104, 108, 112}));

    Form1.field_of_view = 100;
    seen.clear();
    for (int n = 0; n < 12; ++n) {
        turn(wheel(120));
        seen.push_back(Form1.field_of_view);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{96, 92, 88, 84, 80, 76, 72, 68, 64, 60, 60, 60}));
}

TEST_F(Wheel, OtherMessagesGoOnUnchangedAndTheirResultComesBack) {
    struct Message {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
    };
    const Message messages[] = {
        {WM_KEYDOWN, VK_F2, 1},          {WM_PAINT, 0, 0},
        {WM_MOUSEMOVE, MK_LBUTTON, 0x00100020}, {WM_SIZE, 0, 0x03000400},
        {WM_MOUSEWHEEL + 1, wheel(-120), 0},    {WM_HOTKEY, 1, 0},
    };
    Form1.tour_counter = 5;
    const ViewState before = view_state();
    std::size_t n = 0;
    for (const Message& m : messages) {
        SCOPED_TRACE(std::to_string(m.message));
        LRESULT result = GLinicializace::wheel_proc(Form1.Picture1.hWnd(), m.message, m.wparam, m.lparam);
        ++n;
        ASSERT_EQ(g_handed.size(), n);
        EXPECT_EQ(g_handed.back().message, m.message);
        EXPECT_EQ(g_handed.back().wparam, m.wparam);
        EXPECT_EQ(g_handed.back().lparam, m.lparam);
        EXPECT_EQ(result, kReplacedResult + static_cast<LRESULT>(n));
    }
    EXPECT_EQ(view_state(), before);
    EXPECT_EQ(Form1.tour_counter.value_or(-1), 5);
}

TEST_F(Wheel, AFailingZoomStillHandsTheMessageOnAndAFailingHandOnGivesZero) {
    // The swap of the full redraw fails: the zoom is abandoned there, the message still goes on.
    LRESULT result;
    {
        test::ScopedWin32 api;
        api.replace(&Win32Api::SwapBuffers, [](HDC) -> BOOL { throw std::runtime_error("swap failed"); });
        result = turn(wheel(-120));
    }
    EXPECT_EQ(Form1.field_of_view, 104);
    ASSERT_EQ(g_handed.size(), 1u);
    EXPECT_EQ(result, kReplacedResult + 1);

    GLinicializace::wheel_old_proc = failing_procedure;
    EXPECT_EQ(turn(wheel(120)), 0);
    EXPECT_EQ(Form1.field_of_view, 100);
}

TEST_F(Wheel, RestoreAfterAFailedSubclassingLeavesTheProcedureAlone) {
    const HWND box = Form1.Picture1.hWnd();
    GLinicializace::wheel_old_proc = nullptr;
    GLinicializace::restore_wheel(box);
    WNDPROC current = SetWindowLongA(box, GWL_WNDPROC, rt::runtime_window_proc);
    EXPECT_EQ(current, GLinicializace::wheel_proc);

    // With a procedure to put back, it is put back.
    GLinicializace::wheel_old_proc = recording_procedure;
    SetWindowLongA(box, GWL_WNDPROC, GLinicializace::wheel_proc);
    GLinicializace::restore_wheel(box);
    current = SetWindowLongA(box, GWL_WNDPROC, rt::runtime_window_proc);
    EXPECT_EQ(current, recording_procedure);
}

TEST_F(Wheel, ScrollMoveReadsOnlyTheSign) {
    const std::int32_t values[] = {-1, -120, INT32_MIN, 0, 1, 120, INT32_MAX};
    for (std::int32_t v : values) {
        Form1.field_of_view = 100;
        Form1.scroll_move(v);
        EXPECT_EQ(Form1.field_of_view, v < 0 ? 104 : 96) << v;
    }
}

}  // namespace
}  // namespace input_test
