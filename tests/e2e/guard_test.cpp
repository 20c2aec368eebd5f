// The PrintScreen guard from outside: the viewer runs as a child process on a private Xvfb, and
// another client tries to take the screen-copy keys, as a screenshot tool would at its start.
#include "support/xclient.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/files.h"
#include "support/program.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kCaption = "Telvara Ekran Koruyucusu";

struct Combination {
    const char* what;
    unsigned modifiers;
};
// PrintScreen and Alt+PrintScreen, each also with Caps Lock and Num Lock on.
constexpr Combination kGuarded[] = {
    {"PrintScreen", 0},
    {"Alt+PrintScreen", Mod1Mask},
    {"PrintScreen, Caps Lock", LockMask},
    {"PrintScreen, Num Lock", Mod2Mask},
    {"Alt+PrintScreen, Caps Lock and Num Lock", Mod1Mask | LockMask | Mod2Mask},
};

class GuardEndToEnd : public ::testing::Test {
protected:
    test::ProgramOptions viewer_options() {
        test::ProgramOptions options;
        options.args = {"/s"};
        options.env = {{"DISPLAY", server.display()},
                       {"TELVARA_C_ROOT", c_root.path()},
                       {"XDG_CONFIG_HOME", config.path()}};
        return options;
    }

    // Waits for the viewer's window to be on the screen.
    void wait_for_viewer(test::Program& viewer) {
        const Window window = client.find_window(kCaption, 20s);
        ASSERT_NE(window, 0u) << viewer.stderr_text();
        ASSERT_TRUE(client.wait_mapped(window, 20s)) << viewer.stderr_text();
    }

    void end_with_f10(test::Program& viewer) {
        client.key(XK_F10);
        EXPECT_EQ(viewer.wait_exit(20s), 0) << viewer.stderr_text();
    }

    test::XvfbServer server;
    test::XClient client{server.display()};
    test::TempDir c_root;
    test::TempDir config;
};

TEST_F(GuardEndToEnd, ScreenCopyKeysAreTakenWhileTheViewerRunsAndFreeAfterIt) {
    test::Program viewer(viewer_options());
    wait_for_viewer(viewer);

    for (const Combination& c : kGuarded) EXPECT_TRUE(client.grab_key_fails(XK_Print, c.modifiers)) << c.what;
    // Only those two: Ctrl+PrintScreen stays with whoever wants it.
    EXPECT_FALSE(client.grab_key_fails(XK_Print, ControlMask));

    end_with_f10(viewer);
    for (const Combination& c : kGuarded) EXPECT_FALSE(client.grab_key_fails(XK_Print, c.modifiers)) << c.what;
}

TEST_F(GuardEndToEnd, ACombinationHeldElsewhereIsLeftToItsHolderAndTheOtherGuarded) {
    // A screenshot tool that holds PrintScreen alone (without the lock variants).
    test::XClient holder{server.display()};
    XGrabKey(holder.display(), holder.keycode(XK_Print), 0, holder.root(), False, GrabModeAsync, GrabModeAsync);
    holder.sync();

    test::Program viewer(viewer_options());
    wait_for_viewer(viewer);
    EXPECT_TRUE(viewer.running());

    EXPECT_TRUE(client.grab_key_fails(XK_Print, Mod1Mask)) << "Alt+PrintScreen is not guarded";
    EXPECT_TRUE(client.grab_key_fails(XK_Print, Mod1Mask | LockMask));
    // The refused registration holds nothing: not even the Caps Lock variant it could get.
    EXPECT_FALSE(client.grab_key_fails(XK_Print, LockMask));

    end_with_f10(viewer);
    EXPECT_EQ(viewer.stderr_text().find("X11:"), std::string::npos) << viewer.stderr_text();
    EXPECT_EQ(viewer.stderr_text().find("error"), std::string::npos) << viewer.stderr_text();
}

}  // namespace
