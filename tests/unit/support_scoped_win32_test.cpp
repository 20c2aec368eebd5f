// The tests' replacement of platform calls, ScopedWin32: a replacement that captures, the
// table put back as it was found, recording that hands calls on, nesting, and a call made
// again from inside a replacement. No X server: the calls used either are replaced or need
// none (ShowCursor's display count).
#include "support/scoped_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32.h"

namespace {

using Names = std::vector<std::string>;

TEST(ScopedWin32, ReplacesWithCapturingFunctionsAndPutsTheTableBack) {
    const Win32Api before = win32_api();
    {
        test::ScopedWin32 api;
        std::vector<HWND> asked;
        api.replace(&Win32Api::IsWindow, [&](HWND window) -> BOOL {
            asked.push_back(window);
            return window == 0x42;
        });
        api.replace(&Win32Api::SetCursorPos, [](int x, int y) -> BOOL { return x + y; });
        EXPECT_EQ(IsWindow(0x42), 1);
        EXPECT_EQ(IsWindow(0x43), 0);
        EXPECT_EQ(SetCursorPos(2, 3), 5);
        EXPECT_EQ(asked, (std::vector<HWND>{0x42, 0x43}));
        EXPECT_EQ(api.calls, (Names{"IsWindow", "IsWindow", "SetCursorPos"}));
        EXPECT_EQ(api.count("IsWindow"), 2u);
        EXPECT_EQ(api.found().IsWindow, before.IsWindow);
        EXPECT_NE(win32_api().IsWindow, before.IsWindow);
        EXPECT_EQ(win32_api().ShowCursor, before.ShowCursor) << "an entry not replaced stays";
    }
    EXPECT_EQ(win32_api().IsWindow, before.IsWindow);
    EXPECT_EQ(win32_api().SetCursorPos, before.SetCursorPos);
    EXPECT_EQ(win32_api().IsWindow, win32_default_api().IsWindow);
}

TEST(ScopedWin32, RecordHandsCallsOnToTheTableFoundAlsoWhenNested) {
    // The display count moves by one each way, through the real implementation.
    test::ScopedWin32 outer;
    outer.record(&Win32Api::ShowCursor);
    const int start = ShowCursor(1);
    EXPECT_EQ(ShowCursor(0), start - 1);
    EXPECT_EQ(outer.calls, (Names{"ShowCursor", "ShowCursor"}));

    outer.replace(&Win32Api::IsWindow, [](HWND window) -> BOOL { return window == 7 ? 1 : 0; });
    {
        test::ScopedWin32 inner;
        inner.record(&Win32Api::IsWindow);
        int replaced = 0;
        inner.replace(&Win32Api::ShowCursor, [&](BOOL) { return ++replaced; });
        EXPECT_EQ(IsWindow(7), 1) << "the outer replacement answers";
        EXPECT_EQ(IsWindow(8), 0);
        EXPECT_EQ(ShowCursor(1), 1);
        EXPECT_EQ(inner.calls, (Names{"IsWindow", "IsWindow", "ShowCursor"}));
        EXPECT_EQ(outer.count("IsWindow"), 2u);
        EXPECT_EQ(outer.count("ShowCursor"), 2u) << "the inner replacement does not hand on";
    }
    // The outer replacements are back in place.
    EXPECT_EQ(IsWindow(7), 1);
    EXPECT_EQ(ShowCursor(1), start);
    EXPECT_EQ(ShowCursor(0), start - 1);
    EXPECT_EQ(outer.count("IsWindow"), 3u);
    EXPECT_EQ(outer.count("ShowCursor"), 4u);
}

TEST(ScopedWin32, ACallMadeAgainFromInsideAReplacementComesBackToIt) {
    test::ScopedWin32 outer;
    outer.replace(&Win32Api::IsWindow, [](HWND) -> BOOL { return 100; });
    test::ScopedWin32 inner;
    inner.replace(&Win32Api::IsWindow, [&](HWND window) -> BOOL {
        // As a window procedure calls CallWindowProcA again while one is on its way.
        return window == 0 ? inner.found().IsWindow(0) : IsWindow(window - 1) + 1;
    });
    EXPECT_EQ(IsWindow(3), 103);
    EXPECT_EQ(inner.count("IsWindow"), 4u);
    EXPECT_EQ(outer.count("IsWindow"), 1u);
}

}  // namespace
