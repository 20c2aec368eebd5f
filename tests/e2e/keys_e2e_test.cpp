// The keyboard and the wheel end to end: the program runs as "/s" on a 1024 x 768 Xvfb of the
// test's own, and a second client presses keys and turns the wheel through XTest on the
// screen, then watches the viewer's windows, the pixels and the exit status. A picture is
// taken only once the program has handled the input before it and drawn what it answered (a
// ping round trip), so no comparison depends on how fast the machine is. Any key starts the
// tour's wait over: each measured step follows a key right away, and is over long before the
// 249 still ticks (at least four seconds) are.
#include <gtest/gtest.h>

#include "support/program.h"
#include "support/files.h"
#include "support/wait.h"
#include "support/xclient.h"
#include "support/xvfb_server.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "assets/assets.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kCaption = "Telvara Ekran Koruyucusu";
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
// Where F1 puts the help box: centred, 650 x 290 outside, a 2-pixel frame inside.
const test::Geometry kHelpBox{187, 239, 650, 290};
constexpr int kHelpFrame = 2;

double mean_difference(const test::Image& a, const test::Image& b) {
    if (a.width != b.width || a.height != b.height) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return a.rgb.empty() ? 0 : sum / static_cast<double>(a.rgb.size());
}

std::array<double, 3> channel_means(const test::Image& image) {
    std::array<double, 3> sum{};
    for (std::size_t i = 0; i < image.rgb.size(); ++i) sum[i % 3] += image.rgb[i];
    const double pixels = static_cast<double>(image.rgb.size() / 3);
    return {sum[0] / pixels, sum[1] / pixels, sum[2] / pixels};
}

class RunningViewer : public ::testing::Test {
protected:
    void SetUp() override {
        client_ = std::make_unique<test::XClient>(server_.display());
        test::ProgramOptions options;
        options.args = {"/s"};
        options.env = {{"DISPLAY", server_.display()},
                       {"TELVARA_C_ROOT", c_root_.path()},
                       {"XDG_CONFIG_HOME", config_.path()}};
        program_ = std::make_unique<test::Program>(options);

        viewer_ = client_->find_window(kCaption, 30s);
        ASSERT_NE(viewer_, 0u) << program_->stderr_text();
        ASSERT_TRUE(client_->wait_mapped(viewer_, 30s));
        // Picture1 fills the form once it is laid out; Picture2, the help box, is 650 x 290.
        ASSERT_TRUE(test::wait_until(
            [&] {
                picture1_ = help_ = 0;
                for (Window w : client_->children(viewer_)) {
                    test::Geometry g = client_->geometry(w);
                    if (g.width == kScreenWidth && g.height == kScreenHeight) picture1_ = w;
                    if (g.width == kHelpBox.width && g.height == kHelpBox.height) help_ = w;
                }
                return picture1_ && help_;
            },
            30s))
            << program_->stderr_text();
        EXPECT_FALSE(client_->is_viewable(help_)) << "the help box is hidden at start";
    }

    void TearDown() override {
        if (program_ && program_->running()) program_->terminate();
        if (HasFailure() && program_) std::cerr << "program's stderr:\n" << program_->stderr_text();
    }

    // The quality banner lies on Picture1 for the first seconds; pictures are compared after.
    void wait_for_banner_to_go() {
        ASSERT_TRUE(test::wait_until(
            [&] {
                for (Window w : client_->children(picture1_))
                    if (client_->is_viewable(w)) return false;
                return true;
            },
            60s));
    }

    // What the screen shows once the viewer has handled all the input sent so far and drawn
    // its answer.
    test::Image handled_screen() {
        EXPECT_TRUE(client_->ping(viewer_)) << "the viewer did not answer";
        return client_->screenshot();
    }

    // A key outside the table: it only sets the tour's count back, so the view stays still.
    void hold_the_tour() { client_->key(XK_a); }

    // The view that the tests start from: the banner gone, the tour's wait started over.
    test::Image still_view() {
        wait_for_banner_to_go();
        hold_the_tour();
        return handled_screen();
    }

    test::XvfbServer server_{test::XvfbOptions{}};
    test::TempDir c_root_, config_;
    std::unique_ptr<test::XClient> client_;
    std::unique_ptr<test::Program> program_;
    Window viewer_ = 0, picture1_ = 0, help_ = 0;
};

TEST_F(RunningViewer, F1ShowsTheHelpBoxF9HidesItAndTheSecondEscapeEndsTheViewer) {
    // Shift is ignored: Shift+F1 is F1.
    client_->key(XK_F1, {XK_Shift_L});
    ASSERT_TRUE(client_->wait_mapped(help_));
    EXPECT_EQ(client_->geometry(help_), kHelpBox);
    // Inside its frame the box shows the key legend from its top-left corner.
    const test::Image legend = test::decode_jpeg_blob(assets::help_picture());
    const int inner_w = kHelpBox.width - 2 * kHelpFrame, inner_h = kHelpBox.height - 2 * kHelpFrame;
    const test::Image wanted = legend.crop(0, 0, inner_w, inner_h);
    const test::Image shown =
        handled_screen().crop(kHelpBox.x + kHelpFrame, kHelpBox.y + kHelpFrame, wanted.width, wanted.height);
    EXPECT_LT(mean_difference(shown, wanted), 4) << "the help box does not show the legend";

    // F1 while it shows places it again and it stays.
    client_->key(XK_F1);
    ASSERT_TRUE(client_->ping(viewer_));
    EXPECT_TRUE(client_->is_viewable(help_));
    EXPECT_EQ(client_->geometry(help_), kHelpBox);

    client_->key(XK_F9);
    ASSERT_TRUE(client_->wait_unmapped(help_));
    EXPECT_TRUE(program_->running());

    // With the box hidden, Escape shows it; the next Escape ends the viewer.
    client_->key(XK_Escape);
    ASSERT_TRUE(client_->wait_mapped(help_));
    EXPECT_EQ(client_->geometry(help_), kHelpBox);
    EXPECT_TRUE(program_->running());
    client_->key(XK_Escape);
    EXPECT_EQ(program_->wait_exit(30s), 0);
    EXPECT_TRUE(client_->wait_gone(viewer_, 10s));
}

TEST_F(RunningViewer, F10EndsTheViewer) {
    client_->key(XK_F10);
    EXPECT_EQ(program_->wait_exit(30s), 0);
    EXPECT_TRUE(client_->wait_gone(viewer_, 10s));
}

// That these keys start the tour's wait over is seen in the viewer's own process
// (x/KeyEvents), where the count can be read; here, that the real program ignores them.
TEST_F(RunningViewer, KeysOutsideTheTableChangeNothing) {
    const test::Image before = still_view();
    const KeySym outside[] = {XK_space, XK_Return, XK_q, XK_Shift_L, XK_5, XK_Tab, XK_F11, XK_KP_Add};
    for (KeySym key : outside) {
        SCOPED_TRACE(XKeysymToString(key));
        client_->key(key);
        EXPECT_TRUE(handled_screen().rgb == before.rgb) << "the view changed";
        ASSERT_TRUE(program_->running());
    }
    client_->key(XK_F1);
    ASSERT_TRUE(client_->wait_mapped(help_));
    // F9 draws nothing itself: the panorama under the box comes back through Picture1's Paint.
    client_->key(XK_F9);
    ASSERT_TRUE(client_->wait_unmapped(help_));
    EXPECT_TRUE(handled_screen().rgb == before.rgb) << "the area under the help box was not drawn again";
    EXPECT_TRUE(program_->running());
}

TEST_F(RunningViewer, CtrlUpTurnsAsUpAndTheWheelZoomsBothWays) {
    // The tour tilts (rotation_x) only from its 600th tick on, long after the banner has gone:
    // the turns below start from 0, where one degree up and down come back exactly.
    const test::Image still = still_view();

    // Ctrl is ignored: Ctrl+Up turns the view as Up does; Down turns it back exactly.
    client_->key(XK_Up, {XK_Control_L});
    const test::Image up = handled_screen();
    ASSERT_FALSE(up.rgb == still.rgb) << "Ctrl+Up did not turn the view";
    client_->key(XK_Down);
    ASSERT_TRUE(handled_screen().rgb == still.rgb) << "Down did not turn it back";
    client_->key(XK_Up);
    EXPECT_TRUE(handled_screen().rgb == up.rgb) << "Up turned otherwise than Ctrl+Up";

    // The wheel from 60 degrees, where the tour's zoom may have left anything from 94 to 120:
    // twenty Page Up presses reach the bottom of the range from anywhere in it. Three notches
    // toward the user widen the view by 12 degrees, as four Page Down presses do, and three
    // away from the user narrow it back.
    for (int i = 0; i < 20; ++i) client_->key(XK_Prior);
    const test::Image narrowest = handled_screen();
    for (int i = 0; i < 3; ++i) client_->wheel(5);
    const test::Image wider = handled_screen();
    ASSERT_FALSE(wider.rgb == narrowest.rgb) << "the wheel did not zoom";
    hold_the_tour();
    for (int i = 0; i < 3; ++i) client_->wheel(4);
    EXPECT_TRUE(handled_screen().rgb == narrowest.rgb) << "the opposite notches did not zoom back";
    for (int i = 0; i < 4; ++i) client_->key(XK_Next);
    EXPECT_TRUE(handled_screen().rgb == wider.rgb) << "three notches toward the user are not 12 degrees";
    EXPECT_TRUE(program_->running());
}

// The keypad's 8 is Up while Num Lock is off; with Num Lock on it is the digit (VK_NUMPAD8),
// which the table does not hold.
TEST_F(RunningViewer, KeypadEightTurnsAsUpOnlyWhileNumLockIsOff) {
    const test::Image still = still_view();
    client_->key(XK_KP_8);
    const test::Image keypad_up = handled_screen();
    ASSERT_FALSE(keypad_up.rgb == still.rgb) << "keypad 8 without Num Lock did not turn the view";
    client_->key(XK_Down);
    client_->key(XK_Up);
    EXPECT_TRUE(handled_screen().rgb == keypad_up.rgb) << "keypad 8 without Num Lock turned otherwise than Up";

    client_->key(XK_Down);
    client_->key(XK_Num_Lock);
    client_->key(XK_KP_8);
    EXPECT_TRUE(handled_screen().rgb == still.rgb) << "keypad 8 with Num Lock turned the view";

    client_->key(XK_Num_Lock);
    client_->key(XK_KP_8);
    EXPECT_TRUE(handled_screen().rgb == keypad_up.rgb) << "keypad 8 once Num Lock is off again did not turn as Up";
    EXPECT_TRUE(program_->running());
}

TEST_F(RunningViewer, EachLightingPresetTintsThePanorama) {
    const test::Image unlit = still_view();
    std::filesystem::path folder = std::filesystem::current_path() / "lighting_presets";
    std::filesystem::create_directories(folder);

    // What each light leaves of the texture's red, green and blue. A lit colour is clamped to
    // 1 before it modulates the texture, so a channel the preset lights fully shows as unlit;
    // a channel it leaves dark keeps only the scene's default ambient, 0.2, times the
    // material's ambient: 0.2 by default (0.04 in all), white under F8's colour tracking (0.2).
    struct Preset {
        KeySym key;
        const char* name;
        std::array<double, 3> kept;  // 0: not checked (lit by the diffuse term, view dependent)
    };
    const Preset presets[] = {
        {XK_F3, "F3-first", {1, 1, 1}},        {XK_F4, "F4", {0.04, 1, 0.04}}, {XK_F5, "F5", {1, 0.04, 0.04}},
        {XK_F6, "F6", {0.04, 0.04, 1}},        {XK_F7, "F7", {1, 1, 0.04}},    {XK_F8, "F8", {0.2, 0, 0}},
        {XK_F3, "F3-after-F8", {1, 1, 1}},
    };
    // The pictures are taken first, one right after each key, and looked at afterwards: the
    // keys follow each other quickly, so the tour never gets to move the view in between.
    std::vector<test::Image> shots;
    for (const Preset& p : presets) {
        client_->key(p.key);
        shots.push_back(handled_screen());
    }
    const std::array<double, 3> unlit_means = channel_means(unlit);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const Preset& p = presets[i];
        const test::Image& shot = shots[i];
        SCOPED_TRACE(p.name);
        test::save_png(shot, (folder / (std::string(p.name) + ".png")).string());
        // Lighting was off already before the first F3: its redraw looks as before.
        if (i > 0) {
            EXPECT_FALSE(shot.rgb == shots[i - 1].rgb) << "the preset did not redraw in a new light";
        }
        const std::array<double, 3> means = channel_means(shot);
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE("channel " + std::to_string(c));
            if (p.kept[c] > 0) {
                EXPECT_NEAR(means[c], p.kept[c] * unlit_means[c], 1.5);
            }
        }
        if (p.key == XK_F8) {
            EXPECT_GT(means[1], 0.5 * unlit_means[1]);
            EXPECT_GT(means[2], 0.5 * unlit_means[2]);
        }
        if (p.key == XK_F3) {
            EXPECT_LT(mean_difference(shot, unlit), 0.5) << "lighting off looks like the set-up";
        }
    }
    EXPECT_TRUE(program_->running());
}

}  // namespace
