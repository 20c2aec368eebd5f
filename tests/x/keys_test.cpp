// The keyboard commands in this process, on the shown viewer: the whole key table against the
// view state, the help picture and the draws each key makes; the clamps of the scale and the
// field of view press by press; the six boxes' handlers; and the orderly end on F10 and on the
// second Escape, which must leave both window procedures as the runtime had them.
#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/scoped_win32.h"
#include "viewer_input_fixture.h"

namespace input_test {
namespace {

// The bounds as singles: what the viewer stores when a press goes past them.
constexpr double kLargestScale = 9.999990463256836;
constexpr double kSmallestScale = 0.0032099999953061342;

struct KeyCase {
    std::int16_t key;
    const char* name;
    ViewState expected;     // the view after one press from the start state
    bool help_visible;      // Picture2 afterwards (hidden before)
    std::size_t lists;      // display-list compiles: 2 for a full redraw, 1 for a preset
    std::size_t replays;    // glCallList: 1 for a quick redraw
};

ViewState with(void (*change)(ViewState&)) {
    ViewState v = start_state();
    change(v);
    return v;
}

std::vector<KeyCase> key_cases() {
    const ViewState same = start_state();
    return {
        {VK_F1, "F1", same, true, 0, 0},
        {VK_ESCAPE, "Escape, help hidden", same, true, 0, 0},
        {VK_F2, "F2", with([](ViewState& v) { v.field_of_view = 120, v.sphere_scale = 0.00321f; }), false, 2, 0},
        {VK_F9, "F9, help hidden", same, false, 0, 0},
        {VK_HOME, "Home", with([](ViewState& v) { v.sphere_scale = static_cast<float>(0.6f * 1.1); }), false, 0, 1},
        {VK_END, "End", with([](ViewState& v) { v.sphere_scale = static_cast<float>(0.6f * 0.9); }), false, 0, 1},
        {VK_NEXT, "Page Down", with([](ViewState& v) { v.field_of_view = 103; }), false, 2, 0},
        {VK_PRIOR, "Page Up", with([](ViewState& v) { v.field_of_view = 97; }), false, 2, 0},
        {VK_DOWN, "Down", with([](ViewState& v) { v.rotation_x = 1; }), false, 0, 1},
        {VK_UP, "Up", with([](ViewState& v) { v.rotation_x = -1; }), false, 0, 1},
        {VK_RIGHT, "Right", with([](ViewState& v) { v.rotation_y = 1; }), false, 0, 1},
        {VK_LEFT, "Left", with([](ViewState& v) { v.rotation_y = -1; }), false, 0, 1},
        {VK_F3, "F3", same, false, 1, 0},
        {VK_F4, "F4", same, false, 1, 0},
        {VK_F5, "F5", same, false, 1, 0},
        {VK_F6, "F6", same, false, 1, 0},
        {VK_F7, "F7", same, false, 1, 0},
        {VK_F8, "F8", same, false, 1, 0},
        // Keys outside the table only start the tour's wait over.
        {'A', "A", same, false, 0, 0},
        {'Z', "Z", same, false, 0, 0},
        {VK_SPACE, "Space", same, false, 0, 0},
        {VK_RETURN, "Return", same, false, 0, 0},
        {VK_SHIFT, "Shift alone", same, false, 0, 0},
        {VK_CONTROL, "Ctrl alone", same, false, 0, 0},
        {VK_F11, "F11", same, false, 0, 0},
        {VK_F12, "F12", same, false, 0, 0},
        {VK_SNAPSHOT, "Print", same, false, 0, 0},
        {0, "unknown key (0)", same, false, 0, 0},
        {0x7FFF, "code 0x7FFF", same, false, 0, 0},
        {-1, "code -1 (0xFFFF)", same, false, 0, 0},
    };
}

void reset_view() {
    const ViewState s = start_state();
    Form1.field_of_view = s.field_of_view;
    Form1.sphere_scale = s.sphere_scale;
    Form1.rotation_x = Form1.rotation_y = Form1.rotation_z = 0;
    Form1.Picture2.set_visible(false);
}

TEST_F(ShownViewer, EveryKeyChangesOnlyItsRowAndRestartsTheTourWait) {
    for (const KeyCase& c : key_cases()) {
        SCOPED_TRACE(c.name);
        reset_view();
        Form1.tour_counter = 123;
        std::int16_t code = c.key;
        test::GlRecorder gl;
        Form1.key_isle(code);
        EXPECT_EQ(code, c.key) << "the key code is left unchanged";
        ASSERT_TRUE(Form1.tour_counter.has_value());
        EXPECT_EQ(*Form1.tour_counter, 0);
        EXPECT_EQ(view_state(), c.expected);
        EXPECT_EQ(Form1.Picture2.visible(), c.help_visible);
        EXPECT_EQ(gl.count("glNewList"), c.lists);
        EXPECT_EQ(gl.count("glCallList"), c.replays);
        if (c.lists == 0 && c.replays == 0) {
            EXPECT_TRUE(gl.calls.empty()) << gl.calls.front().name;
        }
    }
}

TEST_F(ShownViewer, TheHelpPictureIsCentredOnTheFormAndPlacedAgainWhileShown) {
    const double W = Form1.scale_width(), H = Form1.scale_height();
    ASSERT_EQ(W, 1024);
    ASSERT_EQ(H, 768);
    EXPECT_FALSE(Form1.Picture2.visible());

    for (int key : {VK_F1, VK_F1, VK_ESCAPE}) {
        // Moved away in between, to see that each press places it anew.
        Form1.Picture2.move(3, 4, 100, 50);
        if (key == VK_ESCAPE) Form1.Picture2.set_visible(false);
        press(static_cast<std::int16_t>(key));
        EXPECT_TRUE(Form1.Picture2.visible());
        EXPECT_EQ(Form1.Picture2.pixel_left(), 187);
        EXPECT_EQ(Form1.Picture2.pixel_top(), 239);
        EXPECT_EQ(Form1.Picture2.pixel_width(), 650);
        EXPECT_EQ(Form1.Picture2.pixel_height(), 290);
    }
    press(VK_F9);
    EXPECT_FALSE(Form1.Picture2.visible());
    press(VK_F9);
    EXPECT_FALSE(Form1.Picture2.visible());
}

TEST_F(ShownViewer, HomeStopsAtTheLargestScaleAndStillRedraws) {
    for (int n = 1; n <= 35; ++n) {
        SCOPED_TRACE("Home press " + std::to_string(n));
        const float before = Form1.sphere_scale;
        test::GlRecorder gl;
        press(VK_HOME);
        const double scale = Form1.sphere_scale;
        if (n < 30) {
            EXPECT_GT(scale, before);
            EXPECT_LT(scale, kLargestScale);
        } else {
            EXPECT_EQ(scale, kLargestScale);
        }
        if (n == 29) {
            EXPECT_NEAR(scale, 9.518, 0.001);
        }
        // The redraw shows the stored (bounded) value.
        ASSERT_EQ(gl.count("glCallList"), 1u);
        ASSERT_EQ(gl.of("glScalef").size(), 1u);
        EXPECT_EQ(gl.of("glScalef")[0].args[0], scale);
    }
}

TEST_F(ShownViewer, EndStopsAtTheSmallestScaleAndStillRedrawsAfterF2) {
    for (int n = 1; n <= 52; ++n) {
        SCOPED_TRACE("End press " + std::to_string(n));
        const float before = Form1.sphere_scale;
        test::GlRecorder gl;
        press(VK_END);
        const double scale = Form1.sphere_scale;
        if (n < 50) {
            EXPECT_LT(scale, before);
            EXPECT_GT(scale, kSmallestScale);
        } else {
            EXPECT_EQ(scale, kSmallestScale);
        }
        EXPECT_EQ(gl.count("glCallList"), 1u);
        ASSERT_EQ(gl.of("glScalef").size(), 1u);
        EXPECT_EQ(gl.of("glScalef")[0].args[0], scale);
    }

    reset_view();
    press(VK_F2);
    test::GlRecorder gl;
    press(VK_END);
    EXPECT_EQ(static_cast<double>(Form1.sphere_scale), kSmallestScale);
    EXPECT_EQ(gl.count("glCallList"), 1u);
}

TEST_F(ShownViewer, PageKeysKeepTheFieldOfViewWithin60And120) {
    struct Run {
        std::int16_t key;
        int presses;
        std::vector<int> expected;  // after each press
    };
    const Run runs[] = {
        {VK_NEXT, 8, {103, 106, 109, 112, 115, 118, 120, 120}},
        {VK_PRIOR, 15, {97, 94, 91, 88, 85, 82, 79, 76, 73, 70, 67, 64, 61, 60, 60}},
    };
    for (const Run& run : runs) {
        reset_view();
        for (int n = 0; n < run.presses; ++n) {
            SCOPED_TRACE((run.key == VK_NEXT ? "Page Down press " : "Page Up press ") + std::to_string(n + 1));
            test::GlRecorder gl;
            press(run.key);
            EXPECT_EQ(Form1.field_of_view, run.expected[static_cast<std::size_t>(n)]);
            // A full redraw, whose projection carries the bounded value.
            EXPECT_EQ(gl.count("glNewList"), 2u);
            ASSERT_EQ(gl.of("gluPerspective").size(), 1u);
            EXPECT_EQ(gl.of("gluPerspective")[0].args[0], run.expected[static_cast<std::size_t>(n)]);
        }
    }
}

TEST_F(ShownViewer, F2SetsTheWidestViewAndTheSmallestScaleWithOneFullRedraw) {
    Form1.field_of_view = 73;
    Form1.sphere_scale = 5.5f;
    Form1.rotation_x = 12;
    test::GlRecorder gl;
    press(VK_F2);
    EXPECT_EQ(Form1.field_of_view, 120);
    EXPECT_EQ(static_cast<double>(Form1.sphere_scale), kSmallestScale);
    EXPECT_EQ(Form1.rotation_x, 12);
    EXPECT_EQ(gl.count("glNewList"), 2u);
    EXPECT_EQ(gl.count("glCallList"), 0u);
    ASSERT_EQ(gl.of("gluPerspective").size(), 1u);
    EXPECT_EQ(gl.of("gluPerspective")[0].args[0], 120);
    for (const test::GlCall& c : gl.of("glScalef")) EXPECT_EQ(c.args[0], kSmallestScale);
}

TEST_F(ShownViewer, ArrowKeysHaveNoLimitAndNoWrap) {
    test::GlRecorder gl(false);  // 1600 redraws of the screen would only take time
    for (int n = 0; n < 400; ++n) press(VK_RIGHT);
    EXPECT_EQ(Form1.rotation_y, 400);
    for (int n = 0; n < 400; ++n) press(VK_UP);
    EXPECT_EQ(Form1.rotation_x, -400);
    for (int n = 0; n < 800; ++n) press(VK_LEFT);
    EXPECT_EQ(Form1.rotation_y, -400);
    EXPECT_EQ(Form1.rotation_z, 0);
    EXPECT_EQ(gl.count("glCallList"), 1600u);
}

TEST_F(ShownViewer, AllSixBoxesHandTheirKeyToTheTableWhateverTheShiftState) {
    rt::PictureBox* boxes[] = {&Form1.Picture1,   &Form1.Picture2,        &Form1.Foto_Buyuk,
                               &Form1.Foto_Kucuk, &Form1.Foto_Orta_Mesaj, &Form1.Foto_Dusuk_Mesaj};
    int expected = 100;
    for (rt::PictureBox* box : boxes) {
        for (std::int16_t shift = 0; shift < 8; ++shift) {  // Shift 1, Ctrl 2, Alt 4
            SCOPED_TRACE(box->name() + " with shift state " + std::to_string(shift));
            ASSERT_TRUE(box->on_key_down);
            std::int16_t key = shift % 2 ? VK_NEXT : VK_PRIOR;
            expected += shift % 2 ? 3 : -3;
            Form1.tour_counter = 9;
            box->on_key_down(key, shift);
            EXPECT_EQ(Form1.field_of_view, expected);
            EXPECT_EQ(Form1.tour_counter.value_or(-1), 0);
        }
    }
}

void expect_teardown_on(std::vector<std::int16_t> keys) {
    const HWND box = Form1.Picture1.hWnd(), form = Form1.hWnd();
    // Subclassed while the viewer runs: the wheel on the box, the PrintScreen guard on the form.
    ASSERT_NE(test::current_procedure(box), rt::runtime_window_proc);
    ASSERT_NE(test::current_procedure(form), rt::runtime_window_proc);
    const std::int16_t last = keys.back();
    keys.pop_back();
    for (std::int16_t key : keys) press(key);
    try {
        press(last);
        ADD_FAILURE() << "the viewer did not end";
    } catch (const test::ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 0);
    }
    EXPECT_EQ(test::current_procedure(box), rt::runtime_window_proc);
    EXPECT_EQ(test::current_procedure(form), rt::runtime_window_proc);
}

TEST_F(ShownViewer, F10EndsTheViewerWithBothProceduresRestored) { expect_teardown_on({VK_F10}); }

TEST_F(ShownViewer, TheSecondEscapeEndsTheViewerWithBothProceduresRestored) {
    expect_teardown_on({VK_ESCAPE, VK_ESCAPE});
}

}  // namespace
}  // namespace input_test
