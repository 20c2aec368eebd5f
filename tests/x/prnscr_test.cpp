// The PrintScreen guard in this process: the viewer shown on the binary's Xvfb, the screen-copy
// keys pressed through XTest from a second client, and the guard's procedure watched from both
// sides of it: a spy installed above it as the window's procedure sees what the guard answers,
// a recorder put in as the procedure the guard replaced sees what is handed on. Calls of
// SetWindowLongA are recorded through the win32_api() table.
#include "support/xclient.h"
#include "support/xvfb_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "platform/forms.h"
#include "platform/win32.h"
#include "support/gl_recorder.h"
#include "support/scoped_win32.h"
#include "support/files.h"
#include "support/wait.h"
#include "viewer/form1.h"
#include "viewer/prnscr.h"

namespace {

using namespace std::chrono_literals;

struct Message {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    WNDPROC current;   // the window's procedure while this message was being handled
    LRESULT result;    // what the procedure answered (spy only)
};

// The answer of the recorder to the messages it keeps for itself, so that a caller can tell
// that the recorder's result came back.
constexpr LRESULT kRecorderResult = 4711;
constexpr UINT kTestMessage = 0x8123;

std::vector<Message> g_handed_on;  // what reached the procedure below the guard
std::vector<Message> g_answered;   // hotkey messages as the guard answered them
WNDPROC g_guard_below = nullptr;   // the procedure the spy calls: the guard

LRESULT recorder_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const WNDPROC current = test::current_procedure(window);
    const bool own = message == WM_DESTROY || message == kTestMessage;
    LRESULT result = own ? kRecorderResult : rt::runtime_window_proc(window, message, wparam, lparam);
    g_handed_on.push_back({window, message, wparam, lparam, current, result});
    return result;
}

LRESULT spy_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = CallWindowProcA(g_guard_below, window, message, wparam, lparam);
    if (message == WM_HOTKEY) g_answered.push_back({window, message, wparam, lparam, nullptr, result});
    return result;
}

struct SetWindowLongCall {
    HWND window;
    int index;
    WNDPROC procedure;
};

std::size_t handed_on(UINT message) {
    std::size_t n = 0;
    for (const Message& m : g_handed_on) n += m.message == message;
    return n;
}

class PrintScreenGuard : public ::testing::Test {
protected:
    void SetUp() override {
        g_handed_on.clear();
        g_answered.clear();
        g_guard_below = nullptr;
    }

    // The viewer as the program shows it for "/s".
    HWND show_viewer() {
        Form1.show();
        const HWND window = Form1.hWnd();
        EXPECT_TRUE(client.wait_mapped(window));
        pump_until([] { return false; }, 100ms);
        return window;
    }

    // Lets the message loop work until done() holds or the time is up.
    static bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 3s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            rt::pump_messages(10);
        }
        return true;
    }

    // Writes down the calls of SetWindowLongA and hands them on.
    void record_set_window_long() {
        api_.replace(&Win32Api::SetWindowLongA, [this](HWND window, int index, WNDPROC procedure) {
            set_window_long_.push_back({window, index, procedure});
            return api_.found().SetWindowLongA(window, index, procedure);
        });
    }

    test::TempCRoot c_root;
    test::TempDir config;
    test::ScopedEnv config_home{"XDG_CONFIG_HOME", config.path().c_str()};
    test::EndCatcher end_catcher;
    test::XClient client{test::shared_server().display()};
    test::ScopedWin32 api_;
    std::vector<SetWindowLongCall> set_window_long_;
};

TEST_F(PrintScreenGuard, ScreenCopyKeysReachTheGuardAsHotkeysAndGoNoFurther) {
    const HWND window = show_viewer();
    ASSERT_EQ(PrnScr::guarded_window, window);
    ASSERT_EQ(PrnScr::print_screen_old_proc, rt::runtime_window_proc);

    PrnScr::print_screen_old_proc = recorder_proc;
    g_guard_below = SetWindowLongA(window, GWL_WNDPROC, spy_proc);
    ASSERT_EQ(g_guard_below, PrnScr::print_screen_proc) << "the guard is the window's procedure";

    struct Case {
        const char* what;
        std::vector<KeySym> held;
        KeySym lock;  // toggled on around the key, 0 for none
        WPARAM id;
        LPARAM lparam;
    };
    const Case cases[] = {
        {"PrintScreen", {}, 0, 2, VK_SNAPSHOT << 16},
        {"Alt+PrintScreen", {XK_Alt_L}, 0, 1, MOD_ALT | (VK_SNAPSHOT << 16)},
        {"PrintScreen with Caps Lock on", {}, XK_Caps_Lock, 2, VK_SNAPSHOT << 16},
        {"Alt+PrintScreen with Num Lock on", {XK_Alt_L}, XK_Num_Lock, 1, MOD_ALT | (VK_SNAPSHOT << 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_answered.clear();
        if (c.lock) client.key(c.lock);
        client.key(XK_Print, c.held);
        if (c.lock) client.key(c.lock);
        ASSERT_TRUE(pump_until([] { return !g_answered.empty(); })) << "no hotkey message arrived";
        pump_until([] { return false; }, 50ms);  // a second one would show up now
        ASSERT_EQ(g_answered.size(), 1u);
        EXPECT_EQ(g_answered[0].window, window);
        EXPECT_EQ(g_answered[0].wparam, c.id);
        EXPECT_EQ(g_answered[0].lparam, c.lparam);
        EXPECT_EQ(g_answered[0].result, 1);
    }
    EXPECT_EQ(handed_on(WM_HOTKEY), 0u);
}

TEST_F(PrintScreenGuard, EveryHotkeyIdIsSwallowedAndOtherMessagesHandedOn) {
    PrnScr::guarded_window = 0x00400001;
    PrnScr::print_screen_old_proc = recorder_proc;
    const WPARAM ids[] = {0, 1, 2, 3, 255, 0xFFFF, 0xFFFFFFFF};
    for (WPARAM id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(PrnScr::print_screen_proc(PrnScr::guarded_window, WM_HOTKEY, id, 0x2C0001), 1);
    }
    EXPECT_TRUE(g_handed_on.empty());

    EXPECT_EQ(PrnScr::print_screen_proc(0x00400001, kTestMessage, 17, -5), kRecorderResult);
    ASSERT_EQ(g_handed_on.size(), 1u);
    EXPECT_EQ(g_handed_on[0].window, 0x00400001u);
    EXPECT_EQ(g_handed_on[0].message, kTestMessage);
    EXPECT_EQ(g_handed_on[0].wparam, 17u);
    EXPECT_EQ(g_handed_on[0].lparam, -5);
}

TEST_F(PrintScreenGuard, DestroyPutsTheOwnProcedureBackBeforeHandingItOn) {
    const HWND window = show_viewer();
    PrnScr::print_screen_old_proc = recorder_proc;
    record_set_window_long();

    EXPECT_EQ(PrnScr::print_screen_proc(window, WM_DESTROY, 0x11, 0x22), kRecorderResult);

    ASSERT_EQ(set_window_long_.size(), 1u);
    EXPECT_EQ(set_window_long_[0].window, window);
    EXPECT_EQ(set_window_long_[0].index, GWL_WNDPROC);
    EXPECT_EQ(set_window_long_[0].procedure, recorder_proc);
    ASSERT_EQ(handed_on(WM_DESTROY), 1u);
    const Message& m = g_handed_on.back();
    EXPECT_EQ(m.window, window);
    EXPECT_EQ(m.wparam, 0x11u);
    EXPECT_EQ(m.lparam, 0x22);
    EXPECT_EQ(m.current, recorder_proc) << "the old procedure was not back when it got WM_DESTROY";
    EXPECT_EQ(test::current_procedure(window), recorder_proc);
}

TEST_F(PrintScreenGuard, WindowDestroyedByTheServerGetsItsProcedureBackFirst) {
    const HWND window = show_viewer();
    PrnScr::print_screen_old_proc = recorder_proc;
    // The tour and the banner would go on working a window that is gone; only the destroy
    // matters here.
    Form1.Timer1.set_enabled(false);
    Form1.Timer2.set_enabled(false);

    client.destroy_window(window);
    pump_until([] { return handed_on(WM_DESTROY) > 0; });
    ASSERT_EQ(handed_on(WM_DESTROY), 1u);
    for (const Message& m : g_handed_on)
        if (m.message == WM_DESTROY) {
            EXPECT_EQ(m.window, window);
            EXPECT_EQ(m.current, recorder_proc);
        }
}

TEST_F(PrintScreenGuard, RestoringTwiceSetsTheSameProcedureTwiceAndKeepsTheHotkeys) {
    const HWND window = show_viewer();
    record_set_window_long();

    PrnScr::restore_print_screen();
    PrnScr::restore_print_screen();

    ASSERT_EQ(set_window_long_.size(), 2u);
    for (const SetWindowLongCall& call : set_window_long_) {
        EXPECT_EQ(call.window, window);
        EXPECT_EQ(call.index, GWL_WNDPROC);
        EXPECT_EQ(call.procedure, rt::runtime_window_proc);
    }
    EXPECT_EQ(PrnScr::guarded_window, window);
    EXPECT_EQ(PrnScr::print_screen_old_proc, rt::runtime_window_proc);
    EXPECT_EQ(test::current_procedure(window), rt::runtime_window_proc);
    EXPECT_TRUE(client.grab_key_fails(XK_Print, 0));
    EXPECT_TRUE(client.grab_key_fails(XK_Print, Mod1Mask));
}

TEST_F(PrintScreenGuard, RestoreAfterAFailedReplacementLeavesTheProcedureAlone) {
    const HWND window = show_viewer();
    PrnScr::print_screen_old_proc = nullptr;  // what a refused replacement leaves
    record_set_window_long();

    PrnScr::restore_print_screen();

    EXPECT_TRUE(set_window_long_.empty());
    EXPECT_EQ(test::current_procedure(window), PrnScr::print_screen_proc);
}

TEST_F(PrintScreenGuard, F10EndsTheViewerWithTheOwnProcedureBackAndTheHotkeysHeld) {
    const HWND window = show_viewer();
    ASSERT_EQ(test::current_procedure(window), PrnScr::print_screen_proc);

    client.key(XK_F10);
    int status = -1;
    try {
        pump_until([] { return false; });
    } catch (const test::ProgramEnded& ended) {
        status = ended.status;
    }
    EXPECT_EQ(status, 0) << "F10 did not end the viewer";
    EXPECT_EQ(test::current_procedure(window), rt::runtime_window_proc);
    // They go only with the program's connection.
    EXPECT_TRUE(client.grab_key_fails(XK_Print, 0));
    EXPECT_TRUE(client.grab_key_fails(XK_Print, Mod1Mask));
}

}  // namespace
