// The tick of the tour timer, run in this process on the shown viewer: which rows a count runs
// and in what order (a border count runs both rows, each with its own redraw), the zoom
// phase's clamps, the wrap at 3500, the sums of one pass and of one loop, an input starting
// the wait over, and the active-window watch that ends the program. Ticks are called
// directly; the redraws are told apart in the OpenGL call stream (a full redraw compiles
// display list 1 twice, a quick one replays it once). GetActiveWindow is answered here, so
// that the watch sees the program's window while the rows are under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/gl_api.h"
#include "platform/win32.h"
#include "support/gl_recorder.h"
#include "support/scoped_win32.h"
#include "support/files.h"
#include "viewer/form1.h"
#include "viewer/glinicializace.h"

namespace {

constexpr HWND kViewerWindow = 0x00a0'0001;
constexpr HWND kOtherWindow = 0x00b0'0007;

class TourTick : public ::testing::Test {
protected:
    void SetUp() override {
        api_.replace(&Win32Api::GetActiveWindow, [this] {
            std::size_t i = std::min(active_calls_++, active_answers_.size() - 1);
            return active_answers_[i];
        });
        GLdeklarace::active_window = 0;
        Form1.show();
        Form1.tour_counter.reset();
        Form1.field_of_view = 100;
        Form1.rotation_x = 10;
        Form1.rotation_y = -20;
        // The orderly end would restore the wheel procedure and show the cursor.
        api_.record(&Win32Api::ShowCursor);
        api_.record(&Win32Api::SetWindowLongA);
        recorder_.emplace();
    }
    void TearDown() override { recorder_.reset(); }

    // The redraws of one tick, in order: F for a full redraw, Q for a quick one.
    std::string tick() {
        recorder_->clear();
        Form1.Timer1_Timer();
        return redraws();
    }
    std::string redraws() const {
        std::string order;
        int lists = 0;
        for (const test::GlCall& call : recorder_->calls) {
            if (call.name == "glNewList" && ++lists % 2 == 0) order += 'F';
            if (call.name == "glCallList") order += 'Q';
        }
        return order;
    }
    // The field of view of every projection the tick set, in order.
    std::vector<double> projections() const {
        std::vector<double> fovy;
        for (const test::GlCall& call : recorder_->of("gluPerspective")) fovy.push_back(call.args[0]);
        return fovy;
    }
    // Runs ticks with nothing drawn for real (a full loop is thousands of ticks).
    void without_drawing() {
        recorder_.reset();
        recorder_.emplace(false);
        // Nor are the sphere's vertices kept: thousands a compile, and none of them is asked
        // about (the recorder puts the real table back when it goes).
        gl_api().glVertex3f = [](GLfloat, GLfloat, GLfloat) {};
        gl_api().glTexCoord2f = [](GLfloat, GLfloat) {};
        api_.replace(&Win32Api::SwapBuffers, [](HDC) -> BOOL { return 1; });
    }

    test::TempCRoot c_root_;
    test::ScopedWin32 api_;
    // What GetActiveWindow answers, in turn; the last answer repeats.
    std::vector<HWND> active_answers_{kViewerWindow};
    std::size_t active_calls_ = 0;
    std::optional<test::GlRecorder> recorder_;
};

struct TickCase {
    const char* what;
    std::optional<int> count_before;  // empty: the count as the form starts
    int fov_before;
    int count_after;
    int fov_after;
    double turn_x, turn_y;  // added to rotation_x and rotation_y
    const char* redraws;
};

TEST_F(TourTick, EachCountRunsTheRowsThatHoldItInTableOrder) {
    const TickCase cases[] = {
        {"first tick", std::nullopt, 100, 1, 100, 0, 0, ""},
        {"last tick of the wait", 248, 100, 249, 100, 0, 0, ""},
        {"first zoom-out tick", 249, 100, 250, 101, 0, 0, "F"},
        {"zoom-out reaches 120", 268, 119, 269, 120, 0, 0, "F"},
        {"zoom-out held at 120", 269, 120, 270, 120, 0, 0, "F"},
        {"both zoom rows at 120", 274, 120, 275, 119, 0, 0, "FF"},
        {"both zoom rows below 120", 274, 90, 275, 90, 0, 0, "FF"},
        {"last zoom-in tick, then the first pan", 299, 95, 300, 94, 0, -0.2, "FQ"},
        {"zoom-in held at 60", 299, 60, 300, 60, 0, -0.2, "FQ"},
        {"row 3 alone", 449, 100, 450, 100, 0, -0.2, "Q"},
        {"rows 3 and 4", 599, 100, 600, 100, -0.2, -0.2, "QQ"},
        {"rows 4 and 5", 899, 100, 900, 100, -0.2, +0.1, "QQ"},
        {"rows 5 and 6", 1199, 100, 1200, 100, 0, +0.2, "QQ"},
        {"rows 6 and 7", 1499, 100, 1500, 100, -0.2, +0.1, "QQ"},
        {"rows 7 and 8", 1799, 100, 1800, 100, -0.3, 0, "QQ"},
        {"row 8 alone", 1999, 100, 2000, 100, -0.1, 0, "Q"},
        {"rows 8 and 9", 2099, 100, 2100, 100, -0.1, +0.2, "QQ"},
        {"rows 9 and 10", 2399, 100, 2400, 100, +0.4, +0.2, "QQ"},
        {"rows 10 and 11", 2899, 100, 2900, 100, +0.4, +0.4, "QQ"},
        {"row 11, then the wrap", 3499, 100, 300, 100, 0, +0.4, "Q"},
        {"the tick after the wrap: row 3 only", 300, 100, 301, 100, 0, -0.2, "Q"},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.what);
        Form1.tour_counter = c.count_before;
        Form1.field_of_view = c.fov_before;
        Form1.rotation_x = 10;
        Form1.rotation_y = -20;
        EXPECT_EQ(tick(), c.redraws);
        EXPECT_EQ(Form1.tour_counter, c.count_after);
        EXPECT_EQ(Form1.field_of_view, c.fov_after);
        EXPECT_NEAR(Form1.rotation_x, 10 + c.turn_x, 1e-5);
        EXPECT_NEAR(Form1.rotation_y, -20 + c.turn_y, 1e-5);
        // What a redraw shows is the state after its own row.
        std::vector<double> fovy = projections();
        if (!fovy.empty()) {
            EXPECT_EQ(fovy.back(), c.fov_after);
        }
        std::vector<test::GlCall> turns = recorder_->of("glRotatef");
        if (!turns.empty()) {
            EXPECT_FLOAT_EQ(static_cast<float>(turns[turns.size() - 3].args[0]), Form1.rotation_x);
            EXPECT_FLOAT_EQ(static_cast<float>(turns[turns.size() - 2].args[0]), Form1.rotation_y);
        }
    }
}

TEST_F(TourTick, AtTheFirstPanTheZoomRedrawComesFirstWithTheOldAngle) {
    Form1.tour_counter = 299;
    Form1.field_of_view = 95;
    ASSERT_EQ(tick(), "FQ");
    // The full redraw of row 2 still shows rotation_y before row 3's step.
    std::vector<float> yaw;
    for (const test::GlCall& call : recorder_->of("glRotatef"))
        if (call.args[2] == 1) yaw.push_back(static_cast<float>(call.args[0]));
    ASSERT_GE(yaw.size(), 2u);
    EXPECT_FLOAT_EQ(yaw.front(), -20.0f);
    EXPECT_FLOAT_EQ(yaw.back(), static_cast<float>(-20.0 - 0.2));
}

struct ZoomCase {
    int start;
    double peak;                   // the widest projection drawn
    std::optional<int> first_120;  // the first tick after which the field of view is 120
    int end;                       // after tick 300
};

TEST_F(TourTick, TheZoomPhaseRisesByTwentySixCappedAt120AndFallsBack) {
    const ZoomCase cases[] = {
        {100, 120, 269, 94},
        {60, 86, std::nullopt, 60},
        {94, 120, std::nullopt, 94},  // 120 only between the two rows of tick 275
        {120, 120, 250, 94},
    };
    without_drawing();
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.start);
        Form1.tour_counter = 249;
        Form1.field_of_view = c.start;
        std::vector<double> drawn;
        std::optional<int> first_120;
        int full = 0;
        for (int count = 250; count <= 300; ++count) {
            std::string r = tick();
            full += static_cast<int>(std::count(r.begin(), r.end(), 'F'));
            for (double f : projections()) drawn.push_back(f);
            if (Form1.field_of_view == 120 && !first_120) first_120 = count;
            ASSERT_GE(Form1.field_of_view, 60);
            ASSERT_LE(Form1.field_of_view, 120);
        }
        EXPECT_EQ(full, 52);  // 26 ticks out, 26 in, tick 275 in both
        EXPECT_EQ(*std::max_element(drawn.begin(), drawn.end()), c.peak);
        EXPECT_EQ(first_120, c.first_120);
        EXPECT_EQ(Form1.field_of_view, c.end);
    }
}

TEST_F(TourTick, OnePassAndOneLoopTurnByTheirSums) {
    without_drawing();
    Form1.tour_counter = 299;
    Form1.rotation_x = 0;
    Form1.rotation_y = 0;
    // Ticks up to and including the one whose count of 3500 goes back to 300.
    auto run_until_wrap = [&] {
        int ticks = 0, before = 0;
        for (;;) {
            before = Form1.tour_counter.value_or(0);
            Form1.Timer1_Timer();
            ++ticks;
            if (Form1.tour_counter.value_or(0) < before || ticks > 5000) break;
        }
        EXPECT_EQ(before, 3499);
        EXPECT_EQ(Form1.tour_counter, 300);
        return ticks;
    };
    // Float sums of some 3200 steps drift by a few thousandths; one tick too many or too few
    // of any row would be 0.1 or more.
    constexpr double kSinglePrecision = 0.03;

    EXPECT_EQ(run_until_wrap(), 3201);  // counts 300 to 3500
    EXPECT_NEAR(Form1.rotation_x, 49.9, kSinglePrecision);
    EXPECT_NEAR(Form1.rotation_y, 300.6, kSinglePrecision);

    const double x = Form1.rotation_x, y = Form1.rotation_y;
    const int fov = Form1.field_of_view;  // 99: tick 300 ran the last zoom-in step
    EXPECT_EQ(run_until_wrap(), 3200);  // counts 301 to 3500
    EXPECT_NEAR(Form1.rotation_x - x, 49.9, kSinglePrecision);
    EXPECT_NEAR(Form1.rotation_y - y, 300.8, kSinglePrecision);
    EXPECT_EQ(Form1.field_of_view, fov);  // the zoom rows never run in the loop
}

TEST_F(TourTick, AKeyPressAt3000StartsTheWaitOver) {
    Form1.tour_counter = 2999;
    Form1.field_of_view = 94;
    EXPECT_EQ(tick(), "Q");
    ASSERT_EQ(Form1.tour_counter, 3000);

    std::int16_t key = 'A';  // a key without a command of its own
    Form1.Picture1.on_key_down(key, 0);
    const float x = Form1.rotation_x, y = Form1.rotation_y;
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(Form1.tour_counter, 1);
    std::string drawn;
    for (int count = 2; count <= 249; ++count) drawn += tick();
    EXPECT_EQ(drawn, "");
    EXPECT_EQ(Form1.rotation_x, x);
    EXPECT_EQ(Form1.rotation_y, y);
    // The zoom phase starts from the field of view the view has.
    EXPECT_EQ(tick(), "F");
    EXPECT_EQ(Form1.field_of_view, 95);
}

// --- the active-window watch ---------------------------------------------------------------

TEST_F(TourTick, TheWatchRecordsTheFirstNonZeroAnswerOnly) {
    active_answers_ = {0, 0, 0, kViewerWindow};
    active_calls_ = 0;
    const HWND expected[] = {0, 0, 0, kViewerWindow, kViewerWindow, kViewerWindow};
    for (HWND after : expected) {
        tick();
        EXPECT_EQ(GLdeklarace::active_window, after);
    }
    EXPECT_EQ(Form1.tour_counter, 6);  // the tour went on all the while
    EXPECT_EQ(active_calls_, 6u);     // one question a tick
}

TEST_F(TourTick, TheWatchEndsTheProgramBeforeAnyRowWhenTheActiveWindowChanges) {
    for (HWND later : {kOtherWindow, HWND{0}}) {
        SCOPED_TRACE(later);
        GLdeklarace::active_window = 0;
        active_answers_ = {kViewerWindow};
        Form1.tour_counter = 597;
        tick();
        ASSERT_EQ(GLdeklarace::active_window, kViewerWindow);

        // The next count, 599 + 1, would run two rows.
        active_answers_ = {later};
        active_calls_ = 0;
        Form1.tour_counter = 599;
        const float x = Form1.rotation_x, y = Form1.rotation_y;
        const int fov = Form1.field_of_view;
        recorder_->clear();
        test::EndCatcher catcher;
        std::optional<int> status;
        try {
            Form1.Timer1_Timer();
        } catch (const test::ProgramEnded& ended) {
            status = ended.status;
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(redraws(), "");
        EXPECT_TRUE(recorder_->calls.empty());
        EXPECT_EQ(Form1.rotation_x, x);
        EXPECT_EQ(Form1.rotation_y, y);
        EXPECT_EQ(Form1.field_of_view, fov);
        EXPECT_EQ(Form1.tour_counter, 600);  // counted before the watch looked
        EXPECT_EQ(GLdeklarace::active_window, kViewerWindow);
        // No orderly end: the cursor is not shown again, the wheel procedure stays.
        EXPECT_EQ(api_.count("ShowCursor"), 0u);
        EXPECT_EQ(api_.count("SetWindowLongA"), 0u);
    }
}

}  // namespace
