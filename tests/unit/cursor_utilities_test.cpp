// The cursor utilities the viewer offers (Fare::move_cursor, FareÖğren's one-coordinate
// readers, FareGösterGizle's hide and show), run against answers planted in win32_api(): what
// reaches the platform, what comes back, and what a failed reading leaves behind. No X server:
// every cursor call is answered by the stubs here (ShowCursor forwards to the layer's display
// count, which needs none).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/win32.h"
#include "support/scoped_win32.h"
#include "viewer/fare.h"

namespace {

// What the stubs saw and what they answer next.
struct CursorCalls {
    std::vector<std::pair<int, int>> moves;
    std::vector<BOOL> show_flags;
    std::vector<int> show_results;
    std::vector<POINT> positions;  // one per reading, in turn
    std::size_t next_position = 0;
    bool fail_readings = false;
    int readings = 0;
};
class CursorUtilities : public ::testing::Test {
protected:
    void SetUp() override {
        FareÖğren::probe_point = POINT{};
        FareÖğren::probe_result.reset();
        api_.replace(&Win32Api::SetCursorPos, [this](int x, int y) -> BOOL {
            calls_.moves.emplace_back(x, y);
            return 1;
        });
        api_.replace(&Win32Api::GetCursorPos, [this](POINT* p) -> BOOL {
            ++calls_.readings;
            if (calls_.fail_readings || calls_.next_position >= calls_.positions.size()) return 0;
            *p = calls_.positions[calls_.next_position++];
            return 1;
        });
        api_.replace(&Win32Api::ShowCursor, [this](BOOL show) -> int {
            calls_.show_flags.push_back(show);
            int count = api_.found().ShowCursor(show);
            calls_.show_results.push_back(count);
            return count;
        });
    }

    test::ScopedWin32 api_;
    CursorCalls calls_;
};

TEST_F(CursorUtilities, MoveCursorHandsItsArgumentsOnUnchanged) {
    const std::pair<int, int> cases[] = {
        {0, 0}, {512, 384}, {-1, -7}, {100000, -100000}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN},
    };
    for (auto [x, y] : cases) {
        std::int32_t cx = x, cy = y;
        Fare::move_cursor(cx, cy);
        EXPECT_EQ(cx, x);
        EXPECT_EQ(cy, y);
    }
    ASSERT_EQ(calls_.moves.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(calls_.moves[i], cases[i]) << "call " << i;
    // The cursor point of mouse look is not the utilities' business.
    EXPECT_EQ(Fare::cursor_point.x, 0);
    EXPECT_EQ(Fare::cursor_point.y, 0);
}

TEST_F(CursorUtilities, EachCoordinateComesFromAReadingOfItsOwn) {
    // The cursor moves between the two readings: x and y belong to different positions.
    calls_.positions = {{10, 20}, {30, 40}, {-5, 7}};
    EXPECT_EQ(FareÖğren::cursor_x(), 10);
    EXPECT_EQ(FareÖğren::probe_result, 1);
    EXPECT_EQ(FareÖğren::cursor_y(), 40);
    EXPECT_EQ(FareÖğren::probe_point.x, 30);  // the second reading replaced the first
    EXPECT_EQ(FareÖğren::cursor_x(), -5);
    EXPECT_EQ(calls_.readings, 3);
}

TEST_F(CursorUtilities, AFailedReadingStoresZeroAndReturnsWhatThePointHeld) {
    calls_.positions = {{111, 222}};
    EXPECT_EQ(FareÖğren::cursor_y(), 222);
    EXPECT_EQ(FareÖğren::probe_result, 1);

    calls_.fail_readings = true;
    EXPECT_EQ(FareÖğren::cursor_x(), 111);
    EXPECT_EQ(FareÖğren::probe_result, 0);
    FareÖğren::probe_result = 5;
    EXPECT_EQ(FareÖğren::cursor_y(), 222);
    EXPECT_EQ(FareÖğren::probe_result, 0);
    EXPECT_EQ(calls_.readings, 3);
}

TEST_F(CursorUtilities, HideAndShowMoveTheDisplayCountByOne) {
    FareGösterGizle::hide_mouse_cursor();
    FareGösterGizle::hide_mouse_cursor();
    FareGösterGizle::show_mouse_cursor();
    FareGösterGizle::show_mouse_cursor();
    FareGösterGizle::show_mouse_cursor();
    // Hide passes false; show passes the runtime's true, all bits set.
    EXPECT_EQ(calls_.show_flags, (std::vector<BOOL>{0, 0, -1, -1, -1}));
    ASSERT_EQ(calls_.show_results.size(), 5u);
    const int start = calls_.show_results[0] + 1;
    const std::vector<int> expected{start - 1, start - 2, start - 1, start, start + 1};
    EXPECT_EQ(calls_.show_results, expected);
    EXPECT_TRUE(calls_.moves.empty());
    EXPECT_EQ(calls_.readings, 0);
}

}  // namespace
