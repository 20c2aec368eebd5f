// Mouse look in this process on the shown viewer, with the cursor calls answered here: the
// turn of an eighth of a degree per pixel, the five-pixel edge band and the re-centre (one
// SetCursorPos, both coordinates, halves to the even pixel), the view following the cursor one
// event late, the six boxes that run it, and a failed step that still sets the tour's count
// back to 0. The end-to-end run with real input is in tests/e2e/mouse_look_e2e_test.cpp.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/win32.h"
#include "support/gl_recorder.h"
#include "support/scoped_win32.h"
#include "support/files.h"
#include "viewer/fare.h"
#include "viewer/form1.h"

namespace {

enum class Failing { None, SetCursorPos, SwapBuffers, GetCursorPos };

class MouseLook : public ::testing::Test {
protected:
    void SetUp() override {
        Form1.show();
        api_.replace(&Win32Api::SetCursorPos, [this](int x, int y) -> BOOL {
            if (failing_ == Failing::SetCursorPos) throw rt::RuntimeError(5, "Invalid procedure call or argument");
            moves_.emplace_back(x, y);
            cursor_ = {x, y};
            return 1;
        });
        api_.replace(&Win32Api::GetCursorPos, [this](POINT* p) -> BOOL {
            if (failing_ == Failing::GetCursorPos) throw rt::RuntimeError(5, "Invalid procedure call or argument");
            *p = cursor_;
            return 1;
        });
        api_.replace(&Win32Api::SwapBuffers, [this](HDC dc) -> BOOL {
            if (failing_ == Failing::SwapBuffers) throw rt::RuntimeError(5, "Invalid procedure call or argument");
            return api_.found().SwapBuffers(dc);
        });
        Form1.rotation_x = 0;
        Form1.rotation_y = 0;
        recorder_.emplace();
    }
    void TearDown() override { recorder_.reset(); }

    // One step on a point, from a last point.
    void step(POINT point, float last_x, float last_y) {
        Fare::cursor_point = point;
        Form1.last_cursor_x = last_x;
        Form1.last_cursor_y = last_y;
        recorder_->clear();
        Form1.opengl_hareket(Fare::cursor_point.x, Fare::cursor_point.y);
    }
    // The form's inner size set in twips, as the form's own scale is set from the screen.
    void size_form(int width, int height) {
        const double tx = rt::Screen::TwipsPerPixelX(), ty = rt::Screen::TwipsPerPixelY();
        Form1.move(0, 0, width * tx, height * ty);
        ASSERT_EQ(Form1.scale_width(), width);
        ASSERT_EQ(Form1.scale_height(), height);
    }

    test::TempCRoot c_root_;
    test::ScopedWin32 api_;
    // The cursor as the stubs keep it: SetCursorPos moves it, GetCursorPos reads it.
    POINT cursor_{321, 123};
    std::vector<std::pair<int, int>> moves_;
    Failing failing_ = Failing::None;
    std::optional<test::GlRecorder> recorder_;
};

struct EdgeCase {
    int x, y;
    bool recentred;
};

TEST_F(MouseLook, TheEdgeBandIsFivePixelsAndARecentreMovesBothCoordinatesOnce) {
    ASSERT_EQ(Form1.scale_width(), 1024);
    ASSERT_EQ(Form1.scale_height(), 768);
    const EdgeCase cases[] = {
        {5, 300, false},   {1019, 300, false}, {4, 300, true},   {1020, 300, true},
        {-1, 300, true},   {1024, 300, true},  {5000, 300, true}, {500, 5, false},
        {500, 763, false}, {500, 4, true},     {500, 764, true}, {500, -20, true},
        {500, 768, true},  {2, 2, true},       {1023, 767, true}, {0, 0, true},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        moves_.clear();
        cursor_ = {321, 123};
        step({c.x, c.y}, static_cast<float>(c.x), static_cast<float>(c.y));
        // A re-centre by y moves x too; one by x needs no second move for y.
        const std::vector<std::pair<int, int>> centre{{512, 384}}, none;
        EXPECT_EQ(moves_, c.recentred ? centre : none);
        EXPECT_EQ(Form1.last_cursor_x, c.recentred ? 512 : c.x);
        EXPECT_EQ(Form1.last_cursor_y, c.recentred ? 384 : c.y);
        // The step ends with a fresh reading of the cursor.
        EXPECT_EQ(Fare::cursor_point.x, cursor_.x);
        EXPECT_EQ(Fare::cursor_point.y, cursor_.y);
        EXPECT_EQ(recorder_->count("glCallList"), 1u);
        EXPECT_EQ(recorder_->count("glNewList"), 0u);
    }
}

struct CentreCase {
    int width, height;
    int centre_x, centre_y;
};

TEST_F(MouseLook, TheCentreIsHalfTheInnerSizeWithHalvesToTheEvenPixel) {
    const CentreCase cases[] = {
        {801, 601, 400, 300},
        {803, 603, 402, 302},
        {1025, 769, 512, 384},
        {1024, 768, 512, 384},
    };
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        size_form(c.width, c.height);
        moves_.clear();
        step({2, 300}, 2, 300);
        ASSERT_EQ(moves_.size(), 1u);
        EXPECT_EQ(moves_[0], std::make_pair(c.centre_x, c.centre_y));
        EXPECT_EQ(Form1.last_cursor_x, c.centre_x);
        EXPECT_EQ(Form1.last_cursor_y, c.centre_y);
    }
}

struct TurnCase {
    float last_x, last_y;
    POINT point;
    float rotation_x, rotation_y;          // before
    float turned_x, turned_y;              // after
};

TEST_F(MouseLook, TheViewTurnsAnEighthOfADegreePerPixelMoved) {
    const TurnCase cases[] = {
        {512, 384, {552, 364}, 0, 0, -2.5f, 5},        // right and up
        {512, 384, {511, 385}, 10, 20, 10.125f, 19.875f},
        {512, 384, {512, 384}, -7, 3, -7, 3},          // no movement, no turn
        {100, 700, {900, 100}, 0, 300, -75, 400},      // no wrap at 360
        {1000, 384, {1022, 384}, 0, 0, 0, 2.75f},      // the turn uses the point before the re-centre
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.point.x << ", " << c.point.y << ")");
        Form1.rotation_x = c.rotation_x;
        Form1.rotation_y = c.rotation_y;
        step(c.point, c.last_x, c.last_y);
        EXPECT_FLOAT_EQ(Form1.rotation_x, c.turned_x);
        EXPECT_FLOAT_EQ(Form1.rotation_y, c.turned_y);
        // The quick redraw shows the new angles.
        std::vector<test::GlCall> turns = recorder_->of("glRotatef");
        ASSERT_EQ(turns.size(), 3u);
        EXPECT_FLOAT_EQ(static_cast<float>(turns[0].args[0]), c.turned_x);
        EXPECT_FLOAT_EQ(static_cast<float>(turns[1].args[0]), c.turned_y);
    }
}

TEST_F(MouseLook, TheViewFollowsTheCursorOneEventLate) {
    // The program starts with the point and the last point at (0, 0).
    Fare::cursor_point = {0, 0};
    Form1.last_cursor_x = 0;
    Form1.last_cursor_y = 0;
    auto event = [&](int x, int y) {
        cursor_ = {x, y};  // the user moved the mouse here
        Form1.Picture1.on_mouse_move(0, 0, static_cast<float>(x), static_cast<float>(y));
    };
    event(600, 400);  // turns nothing, puts the cursor at the centre
    EXPECT_EQ(Form1.rotation_y, 0);
    EXPECT_EQ(Form1.rotation_x, 0);
    EXPECT_EQ(moves_, (std::vector<std::pair<int, int>>{{512, 384}}));
    EXPECT_EQ(cursor_.x, 512);
    event(560, 400);  // works on the centre read after the jump: still nothing
    EXPECT_EQ(Form1.rotation_y, 0);
    EXPECT_EQ(Form1.rotation_x, 0);
    event(600, 420);  // applies the movement up to the end of the second step
    EXPECT_FLOAT_EQ(Form1.rotation_y, (560 - 512) / 8.0f);
    EXPECT_FLOAT_EQ(Form1.rotation_x, (400 - 384) / 8.0f);
    event(600, 420);  // the rest comes with the next event
    EXPECT_FLOAT_EQ(Form1.rotation_y, (600 - 512) / 8.0f);
    EXPECT_FLOAT_EQ(Form1.rotation_x, (420 - 384) / 8.0f);
    EXPECT_EQ(moves_.size(), 1u);
}

TEST_F(MouseLook, EverySixBoxRunsAStepAndSetsTheCountToZero) {
    rt::PictureBox* boxes[] = {&Form1.Picture1,        &Form1.Picture2,    &Form1.Foto_Orta_Mesaj,
                               &Form1.Foto_Dusuk_Mesaj, &Form1.Foto_Buyuk, &Form1.Foto_Kucuk};
    for (rt::PictureBox* box : boxes) {
        SCOPED_TRACE(box->name());
        Fare::cursor_point = {600, 400};
        Form1.last_cursor_x = 592;
        Form1.last_cursor_y = 400;
        Form1.rotation_y = 0;
        Form1.tour_counter = 1234;
        moves_.clear();
        recorder_->clear();
        // The event's own position (here in the edge band) and buttons play no part.
        box->on_mouse_move(1, 0, 2, 2);
        EXPECT_EQ(Form1.tour_counter, 0);
        EXPECT_FLOAT_EQ(Form1.rotation_y, 1);
        EXPECT_TRUE(moves_.empty());
        EXPECT_EQ(recorder_->count("glCallList"), 1u);
        EXPECT_EQ(Fare::cursor_point.x, cursor_.x);
    }
}

struct FailureCase {
    const char* what;
    Failing failing;
    float rotation_y;           // the turn is made before any call can fail
    float last_x;               // written only after the re-centre
    std::size_t redraws;        // glCallList calls
    POINT point_after;          // not read again after a failure
};

TEST_F(MouseLook, AFailedStepLeavesWhatItWroteAndTheCountStillGoesToZero) {
    // From (10, 300) to (2, 300): a turn of -1 and a re-centre.
    const FailureCase cases[] = {
        {"SetCursorPos fails", Failing::SetCursorPos, -1, 10, 0, {2, 300}},
        {"the buffer swap fails", Failing::SwapBuffers, -1, 512, 1, {512, 384}},
        {"GetCursorPos fails", Failing::GetCursorPos, -1, 512, 1, {512, 384}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        failing_ = c.failing;
        cursor_ = {321, 123};
        Fare::cursor_point = {2, 300};
        Form1.last_cursor_x = 10;
        Form1.last_cursor_y = 300;
        Form1.rotation_y = 0;
        Form1.tour_counter = 3000;
        recorder_->clear();
        EXPECT_NO_THROW(Form1.Picture1.on_mouse_move(0, 0, 2, 300));
        EXPECT_EQ(Form1.tour_counter, 0);
        EXPECT_FLOAT_EQ(Form1.rotation_y, c.rotation_y);
        EXPECT_EQ(Form1.last_cursor_x, c.last_x);
        EXPECT_EQ(recorder_->count("glCallList"), c.redraws);
        EXPECT_EQ(Fare::cursor_point.x, c.point_after.x);
        EXPECT_EQ(Fare::cursor_point.y, c.point_after.y);
    }
}

}  // namespace
