// The program's start-up end to end: the built program runs as a child process on an Xvfb of
// each test's own (with openbox where a window manager matters), with private folders for
// drive C: and the registry file. A second X client looks at what the program put on the
// screen, plays the user through XTest, and the exit status says how it ended. Covers the
// command-line modes, the single-instance refusal, the error boxes of a bad handle and of a
// server without GLX, and a start without any display. Set TELVARA_TEST_SCREENSHOTS to a
// folder to keep screenshots of what the tests saw.
#include <gtest/gtest.h>

#include "support/program.h"
#include "support/wait.h"
#include "support/xclient.h"
#include "support/xvfb_server.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

const std::string kCaption = "Telvara Ekran Koruyucusu";
constexpr auto kExit = 15s;  // generous: the sanitizer build starts slowly

// The program with a C: root and a configuration home of its own, on a display.
struct Telvara {
    Telvara(const std::string& display, std::vector<std::string> args)
        : program(options(display, std::move(args), c_root.path(), config_home.path())) {}

    static test::ProgramOptions options(const std::string& display, std::vector<std::string> args,
                                         const std::string& c_root, const std::string& config_home) {
        test::ProgramOptions o;
        o.args = std::move(args);
        o.env = {{"TELVARA_C_ROOT", c_root}, {"XDG_CONFIG_HOME", config_home}};
        if (display.empty())
            o.unset_env = {"DISPLAY"};
        else
            o.env["DISPLAY"] = display;
        return o;
    }

    test::TempDir c_root;
    test::TempDir config_home;
    test::Program program;
};

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    return '"' + text + '"';
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Keeps a picture of what the test saw when TELVARA_TEST_SCREENSHOTS names a folder: the
// screen once it has stopped changing (the program paints on its first Expose events).
void keep_screenshot(test::XClient& x, const std::string& name) {
    const char* folder = std::getenv("TELVARA_TEST_SCREENSHOTS");
    if (!folder || !*folder) return;
    test::Image shot = x.screenshot();
    test::wait_until(
        [&] {
            test::Image next = x.screenshot();
            const bool settled = next.rgb == shot.rgb;
            shot = std::move(next);
            return settled;
        },
        3s, 200ms);
    std::filesystem::create_directories(folder);
    test::save_png(shot, std::string(folder) + "/" + name + ".png");
}

// F10 ends the viewer the orderly way, with status 0.
void end_viewer_with_f10(test::XClient& x, Window viewer, Telvara& run) {
    ASSERT_TRUE(test::wait_until([&] { return x.focus_within(viewer); })) << "the viewer never got the focus";
    x.key(XK_F10);
    EXPECT_EQ(run.program.wait_exit(kExit), 0) << run.program.stderr_text();
}

// The viewer as the user sees it: one window over the whole screen from its top-left corner,
// in the top-most band, without frame or title bar, and no entry in the task bar.
void expect_viewer_window(test::XClient& x, Window w) {
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(x.wait_mapped(w));
    EXPECT_TRUE(test::wait_until([&] {
        return x.geometry(w) == test::Geometry{0, 0, x.screen_width(), x.screen_height()};
    })) << "at " << x.geometry(w).x << ", " << x.geometry(w).y << ", " << x.geometry(w).width << " x "
        << x.geometry(w).height;
    std::vector<std::string> state;
    EXPECT_TRUE(test::wait_until([&] {
        state = x.property_atom_names(w, "_NET_WM_STATE");
        return contains(state, "_NET_WM_STATE_ABOVE") && contains(state, "_NET_WM_STATE_SKIP_TASKBAR");
    })) << testing::PrintToString(state);
    const std::vector<long> motif = x.property_atoms_or_cardinals(w, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    EXPECT_TRUE(motif[0] & 2) << "no decorations field";
    EXPECT_EQ(motif[2], 0) << "decorations";
    EXPECT_EQ(x.property_string(w, "WM_NAME"), kCaption);
}

// The configure dialog: a client area of 9750 x 3615 twips (650 x 241 pixels at 96 dpi) that
// cannot be resized.
void expect_configure_dialog(test::XClient& x, Window w) {
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(x.wait_mapped(w));
    const test::Geometry g = x.geometry(w);
    EXPECT_EQ(g.width, 650);
    EXPECT_EQ(g.height, 241);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(x.display(), w, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.min_width, 650);
    EXPECT_EQ(hints.max_width, 650);
    EXPECT_EQ(hints.min_height, 241);
    EXPECT_EQ(hints.max_height, 241);
    const std::vector<long> motif = x.property_atoms_or_cardinals(w, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    EXPECT_NE(motif[2], 0) << "the dialog has a frame and a title bar";
}

// A box of the program: titled title, saying every one of texts (the box carries its text as
// _TELVARA_MESSAGE); the program waits for it and ends with status once Return closes it.
void expect_box_then_end(test::XClient& x, Telvara& run, const std::string& title, const std::vector<std::string>& texts,
                         int status, const std::string& screenshot,
                         const std::function<void()>& while_shown = {}) {
    const Window box = x.find_window(title, kExit);
    ASSERT_NE(box, 0u) << "no box titled \"" << title << "\"; stderr: " << run.program.stderr_text();
    ASSERT_TRUE(x.wait_mapped(box));
    const std::string text = x.property_string(box, "_TELVARA_MESSAGE");
    for (const std::string& t : texts) EXPECT_NE(text.find(t), std::string::npos) << text;
    keep_screenshot(x, screenshot);
    EXPECT_TRUE(run.program.running()) << "the program did not wait for the box";
    if (while_shown) while_shown();
    ASSERT_TRUE(test::wait_until([&] { return x.focus_within(box); })) << "the box never got the focus";
    x.key(XK_Return);
    EXPECT_EQ(run.program.wait_exit(kExit), status) << run.program.stderr_text();
    EXPECT_FALSE(x.window_exists(box));
}

// Some display number that no server here uses.
std::string absent_display() {
    for (int n = 4242;; ++n)
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return ":" + std::to_string(n);
}

// --- the modes ---------------------------------------------------------------------------

class ViewerMode : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ViewerMode, ShowsOneFullScreenTopMostViewer) {
    test::XvfbServer server;
    test::XClient x(server.display());
    Telvara run(server.display(), GetParam());
    SCOPED_TRACE(joined(GetParam()));
    const Window viewer = x.find_window(kCaption, kExit);
    expect_viewer_window(x, viewer);
    EXPECT_EQ(x.find_windows(kCaption).size(), 1u);
    if (GetParam().empty()) {
        // Something of the panorama on the screen before the picture is kept.
        test::wait_until([&] {
            const auto centre = x.screenshot().at(512, 200);
            return centre[0] + centre[1] + centre[2] > 0;
        });
        keep_screenshot(x, "viewer-start");
    }
    end_viewer_with_f10(x, viewer, run);
    EXPECT_TRUE(x.find_windows(kCaption).empty());
}

INSTANTIATE_TEST_SUITE_P(Switches, ViewerMode,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"/s"},
                                           std::vector<std::string>{"/S"}, std::vector<std::string>{"/s123"},
                                           std::vector<std::string>{"/S:5"}));

class ConfigureMode : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ConfigureMode, ShowsTheFixedSizeDialogCentred) {
    test::XvfbServer server;
    test::XClient x(server.display());
    Telvara run(server.display(), GetParam());
    SCOPED_TRACE(joined(GetParam()));
    const Window dialog = x.find_window(kCaption, kExit);
    expect_configure_dialog(x, dialog);
    // Without a window manager the dialog stands where the program put it: the centre.
    EXPECT_EQ(x.geometry(dialog).x, (1024 - 650) / 2);
    EXPECT_EQ(x.geometry(dialog).y, (768 - 241) / 2);
    EXPECT_EQ(x.find_windows(kCaption).size(), 1u);
    if (GetParam()[0] == "/c") keep_screenshot(x, "configure-dialog");
    // Closing it is the end of the program.
    x.send_close_request(dialog);
    EXPECT_EQ(run.program.wait_exit(kExit), 0) << run.program.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(Switches, ConfigureMode,
                         ::testing::Values(std::vector<std::string>{"/c"}, std::vector<std::string>{"/C"},
                                           std::vector<std::string>{"/c:1234"}, std::vector<std::string>{"/c", "1234"}));

TEST(NoMode, UnknownSwitchesEndAtOnceWithoutAWindow) {
    test::XvfbServer server;
    test::XClient x(server.display());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"/"}, {"-s"}, {"s"}, {"/x"}, {"-c"}, {"c"}, {"/?"}, {"s", "/s"}}) {
        SCOPED_TRACE(joined(args));
        Telvara run(server.display(), args);
        EXPECT_EQ(run.program.wait_exit(kExit), 0);
        EXPECT_EQ(run.program.stderr_text(), "");
        EXPECT_TRUE(x.find_windows(kCaption).empty());
    }
}

// --- errors ------------------------------------------------------------------------------

// A handle beyond 32 bits is an overflow in Main: the run-time error box, before any form.
TEST(HostHandle, OverflowShowsTheRunTimeErrorBox) {
    test::XvfbServer server;
    test::XClient x(server.display());
    Telvara run(server.display(), {"/P", "99999999999"});
    expect_box_then_end(x, run, "telvara", {"Run-time error '6':"s, "Overflow"s}, 1, "runtime-error-box");
    EXPECT_TRUE(x.find_windows(kCaption).empty());
}

TEST(NoDisplay, OneLineOnStderrAndStatusOne) {
    for (const std::string& display : {std::string(), absent_display()}) {
        SCOPED_TRACE(display.empty() ? "DISPLAY unset" : "DISPLAY=" + display);
        Telvara run(display, {"/s"});
        EXPECT_EQ(run.program.wait_exit(kExit), 1);
        const std::string said = run.program.stderr_text();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.rfind("telvara: ", 0), 0u) << said;
        EXPECT_EQ(said.back(), '\n');
    }
}

TEST(NoGlx, FatalErrorBoxAndNoViewer) {
    test::XvfbOptions options;
    options.glx = false;
    test::XvfbServer server(options);
    test::XClient x(server.display());
    Telvara run(server.display(), {"/s"});
    // The viewer's window may exist while the box is up, but it is never shown.
    auto viewer_viewable = [&] {
        for (Window w : x.find_windows(kCaption))
            if (x.is_viewable(w)) return true;
        return false;
    };
    expect_box_then_end(x, run, "Fatal Error In telvara", {"Fatal Error: Could not retrieve pixel format!"s}, 1,
                        "fatal-error-box", [&] { EXPECT_FALSE(viewer_viewable()); });
    EXPECT_FALSE(viewer_viewable());
}

// --- one instance ------------------------------------------------------------------------

struct FirstCopy {
    const char* name;
    std::string mode;  // "/s", "/c", or "/p" with a host window of the test's own
    bool window_manager;
};

void PrintTo(const FirstCopy& copy, std::ostream* os) { *os << copy.name; }

class SingleInstance : public ::testing::TestWithParam<FirstCopy> {};

// A second "/s" finds the caption of the running copy's window and ends at once: a viewer, a
// configure dialog, or the hidden form of a preview; also when a window manager has put the
// window into a frame.
TEST_P(SingleInstance, SecondViewerEndsAtOnce) {
    const std::string mode = GetParam().mode;
    test::XvfbOptions options;
    options.window_manager = GetParam().window_manager;
    test::XvfbServer server(options);
    test::XClient x(server.display());
    Window host = 0;
    std::vector<std::string> args = {mode};
    if (mode == "/p") {
        host = x.create_window(152, 112, "preview host");
        args.push_back(std::to_string(host));
    }
    Telvara first(server.display(), args);
    const Window window = x.find_window(kCaption, kExit);
    ASSERT_NE(window, 0u) << first.program.stderr_text();
    if (mode != "/p") {
        ASSERT_TRUE(x.wait_mapped(window));
    }
    if (GetParam().window_manager) {
        // The window manager has framed it: it is no longer a child of the root.
        EXPECT_TRUE(test::wait_until([&] { return x.parent(window) != x.root(); }));
        if (mode == "/s")
            expect_viewer_window(x, window);
        else
            expect_configure_dialog(x, window);
        keep_screenshot(x, std::string(mode == "/s" ? "viewer" : "configure-dialog") + "-openbox");
    }

    Telvara second(server.display(), {"/s"});
    EXPECT_EQ(second.program.wait_exit(kExit), 0);
    EXPECT_EQ(second.program.stderr_text(), "");
    EXPECT_EQ(x.find_windows(kCaption), std::vector<Window>{window});
    EXPECT_TRUE(first.program.running());

    if (mode == "/s") {
        end_viewer_with_f10(x, window, first);
    } else if (mode == "/c") {
        x.send_close_request(window);
        EXPECT_EQ(first.program.wait_exit(kExit), 0) << first.program.stderr_text();
    } else {
        // The preview ends when its host window goes.
        x.destroy_window(host);
        EXPECT_EQ(first.program.wait_exit(kExit), 0) << first.program.stderr_text();
    }
}

INSTANTIATE_TEST_SUITE_P(WhileRunning, SingleInstance,
                         ::testing::Values(FirstCopy{"Viewer", "/s", false}, FirstCopy{"Dialog", "/c", false},
                                           FirstCopy{"Preview", "/p", false}, FirstCopy{"ViewerFramed", "/s", true},
                                           FirstCopy{"DialogFramed", "/c", true}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
