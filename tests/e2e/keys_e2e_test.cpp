// The keyboard and the wheel end to end: the program runs as "/s" on a 1024 x 768 Xvfb of the
// test's own, and a second client presses keys and turns the wheel through XTest on the
// screen, then watches the viewer's windows, the pixels and the exit status. Any key resets
// the tour's count, so a test that compares pictures first presses a key outside the table
// and then has about four seconds before the tour would move the view.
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
#include <thread>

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

// The picture with the rectangle blanked, to compare what lies around it.
test::Image without(test::Image image, const test::Geometry& r) {
    for (int y = r.y; y < r.y + r.height && y < image.height; ++y)
        for (int x = r.x; x < r.x + r.width && x < image.width; ++x)
            for (int c = 0; c < 3; ++c) image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 + c] = 0;
    return image;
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

    // Two screenshots in a row that agree: the viewer has finished drawing.
    test::Image settled_screen() {
        test::Image last = client_->screenshot();
        test::Image now;
        bool settled = test::wait_until(
            [&] {
                now = client_->screenshot();
                if (now.rgb == last.rgb) return true;
                last = now;
                return false;
            },
            10s, 50ms);
        EXPECT_TRUE(settled) << "the screen kept changing";
        return now;
    }

    // Waits until the screen differs from (or, with same, equals) the given picture.
    bool wait_screen(const test::Image& reference, bool same) {
        return test::wait_until([&] { return (client_->screenshot().rgb == reference.rgb) == same; }, 10s, 20ms);
    }

    // A key outside the table: it only sets the tour's count back, so the view stays still.
    void hold_the_tour() { client_->key(XK_a); }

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
    ASSERT_TRUE(test::wait_until(
        [&] {
            test::Image shown = client_->screenshot().crop(kHelpBox.x + kHelpFrame, kHelpBox.y + kHelpFrame,
                                                            wanted.width, wanted.height);
            return mean_difference(shown, wanted) < 4;
        },
        10s))
        << "the help box does not show the legend";

    // F1 while it shows places it again and it stays.
    client_->key(XK_F1);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(client_->is_viewable(help_));
        EXPECT_EQ(client_->geometry(help_), kHelpBox);
        std::this_thread::sleep_for(25ms);
    }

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

TEST_F(RunningViewer, KeysOutsideTheTableChangeNothingButTheTourWait) {
    wait_for_banner_to_go();
    hold_the_tour();
    const test::Image before = settled_screen();
    // Each of these starts the tour's wait over; together they outlast one wait, so the view
    // stays only because every one of them reset the count.
    const KeySym outside[] = {XK_space, XK_Return, XK_q, XK_Shift_L, XK_5, XK_Tab};
    for (KeySym key : outside) {
        std::this_thread::sleep_for(900ms);
        client_->key(key);
        ASSERT_TRUE(program_->running()) << XKeysymToString(key);
    }
    std::this_thread::sleep_for(900ms);
    // F1 comes after them in the queue: once its box shows, they have all been handled.
    client_->key(XK_F1);
    ASSERT_TRUE(client_->wait_mapped(help_));
    const test::Image after = client_->screenshot();
    EXPECT_TRUE(without(after, kHelpBox).rgb == without(before, kHelpBox).rgb) << "the view changed";
    // F9 draws nothing itself: the panorama under the box comes back through Picture1's Paint.
    client_->key(XK_F9);
    ASSERT_TRUE(client_->wait_unmapped(help_));
    EXPECT_TRUE(wait_screen(before, true)) << "the area under the help box was not drawn again";
    EXPECT_TRUE(program_->running());
}

TEST_F(RunningViewer, CtrlUpTurnsAsUpAndTheWheelZoomsBothWays) {
    wait_for_banner_to_go();
    hold_the_tour();
    const test::Image still = settled_screen();

    // Ctrl is ignored: Ctrl+Up turns the view, Down turns it back exactly.
    client_->key(XK_Up, {XK_Control_L});
    ASSERT_TRUE(wait_screen(still, false)) << "Ctrl+Up did not turn the view";
    client_->key(XK_Down);
    ASSERT_TRUE(wait_screen(still, true)) << "Down did not turn it back";

    // The wheel toward the user widens by 4 degrees, away narrows by 4: back to the start.
    hold_the_tour();
    client_->wheel(5);
    ASSERT_TRUE(wait_screen(still, false)) << "the wheel did not zoom";
    client_->wheel(4);
    EXPECT_TRUE(wait_screen(still, true)) << "the opposite notch did not zoom back";
    EXPECT_TRUE(program_->running());
}

TEST_F(RunningViewer, EachLightingPresetTintsThePanorama) {
    wait_for_banner_to_go();
    hold_the_tour();
    const test::Image unlit = settled_screen();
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
    const std::array<double, 3> unlit_means = channel_means(unlit);
    test::Image previous = unlit;
    for (const Preset& p : presets) {
        SCOPED_TRACE(p.name);
        hold_the_tour();
        client_->key(p.key);
        if (&p == &presets[0]) {
            // Lighting was off already: the redraw looks as before. F1 and F9 after it make
            // sure the key has been handled.
            client_->key(XK_F1);
            ASSERT_TRUE(client_->wait_mapped(help_));
            client_->key(XK_F9);
            ASSERT_TRUE(client_->wait_unmapped(help_));
        } else {
            ASSERT_TRUE(wait_screen(previous, false)) << "the preset did not redraw in a new light";
        }
        const test::Image shot = settled_screen();
        test::save_png(shot, (folder / (std::string(p.name) + ".png")).string());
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
        previous = shot;
    }
    EXPECT_TRUE(program_->running());
}

}  // namespace
