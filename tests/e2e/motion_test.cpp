// The built program as a screen saver ("/s") on a private 1024 x 768 Xvfb, watched from a
// second X client: the active-window watch ends it once another client takes the input focus,
// and mouse look through XTest turns nothing until the third movement, after the first one put
// the cursor at the centre. Each movement is sent only once the program has handled the last
// and drawn its answer (a ping round trip); that it drew at all is seen through the DAMAGE
// extension on the root window.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/program.h"
#include "support/wait.h"
#include "support/xclient.h"
#include "support/xvfb_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kCaption = "Telvara Ekran Koruyucusu";

// Drawing anywhere on the screen, as the server reports it to a connection of its own.
class ScreenDamage {
public:
    explicit ScreenDamage(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {
        if (!display_) throw std::runtime_error("ScreenDamage: cannot open " + display_name);
        int error_base = 0;
        if (!XDamageQueryExtension(display_, &event_base_, &error_base))
            throw std::runtime_error("ScreenDamage: the server has no DAMAGE extension");
        damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportNonEmpty);
        XSync(display_, False);
    }
    ~ScreenDamage() {
        XDamageDestroy(display_, damage_);
        XCloseDisplay(display_);
    }
    ScreenDamage(const ScreenDamage&) = delete;
    ScreenDamage& operator=(const ScreenDamage&) = delete;

    // Forgets what was drawn so far.
    void reset() {
        while (next_damage(0ms)) {}
    }
    // True once something is drawn after the last reset; false when nothing is within timeout.
    bool wait_drawn(std::chrono::milliseconds timeout) { return next_damage(timeout); }

private:
    bool next_damage(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == event_base_ + XDamageNotify) {
                    // Empty the region again, so that the next drawing is reported anew.
                    XDamageSubtract(display_, damage_, 0, 0);
                    XSync(display_, False);
                    return true;
                }
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms) return false;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

    Display* display_;
    int event_base_ = 0;
    Damage damage_ = 0;
};

class ViewerMotion : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.file("c"));
        std::filesystem::create_directories(dir_.file("config"));
        test::ProgramOptions options;
        options.args = {"/s"};
        options.env = {{"DISPLAY", server_.display()},
                       {"TELVARA_C_ROOT", dir_.file("c")},
                       {"XDG_CONFIG_HOME", dir_.file("config")}};
        program_.emplace(options);
        window_ = client_.find_window(kCaption, 20s);
        ASSERT_NE(window_, 0u) << program_->stderr_text();
        ASSERT_TRUE(client_.wait_mapped(window_, 20s));
        ASSERT_TRUE(client_.ping(window_)) << "the program did not answer";
    }
    void TearDown() override {
        if (program_ && program_->running()) program_->terminate();
    }

    // A quality banner, a 610 x 80 box inside Picture1, is on the screen.
    bool banner_shown() {
        for (Window box : client_.children(window_))
            for (Window inner : client_.children(box))
                if (client_.is_viewable(inner) && client_.geometry(inner).width == 610) return true;
        return false;
    }

    bool program_has_focus() {
        for (Window w = client_.focused_window(); w != 0 && w != client_.root(); w = client_.parent(w))
            if (w == window_) return true;
        return false;
    }

    test::XvfbServer server_{test::XvfbOptions{}};
    test::TempDir dir_;
    test::XClient client_{server_.display()};
    ScreenDamage damage_{server_.display()};
    std::optional<test::Program> program_;
    Window window_ = 0;
};

// Rows above and below the quality banner, which covers rows 344 to 423 for its first five
// seconds and then goes: what the view shows there is the view alone.
constexpr int kRows[] = {200, 600};

std::vector<std::uint8_t> view_rows(const test::Image& image) {
    std::vector<std::uint8_t> pixels;
    for (int y : kRows) {
        const auto* row = image.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 3;
        pixels.insert(pixels.end(), row, row + static_cast<std::size_t>(image.width) * 3);
    }
    return pixels;
}

// How far the picture along a row moved left from one shot to the next: the shift with the
// least difference over the middle of the row.
int leftward_shift(const test::Image& before, const test::Image& after, int y) {
    int best = 0;
    long best_error = -1;
    for (int shift = -120; shift <= 120; ++shift) {
        long error = 0;
        for (int x = 300; x < 724; ++x)
            for (int c = 0; c < 3; ++c)
                error += std::abs(static_cast<int>(after.at(x, y)[c]) - static_cast<int>(before.at(x + shift, y)[c]));
        if (best_error < 0 || error < best_error) {
            best_error = error;
            best = shift;
        }
    }
    return best;
}

TEST_F(ViewerMotion, TheProgramEndsWhenAnotherClientTakesTheFocus) {
    ASSERT_TRUE(test::wait_until([&] { return program_has_focus(); }, 10s));
    // Once the banner has gone, only the tour changes the screen: a change after that shows
    // that a tick ran while the program held the focus, so the watch has recorded the
    // program's window. (The banner's going is a tick of another timer, which can come before
    // any tick of the tour's on a machine slow to start the program.)
    ASSERT_TRUE(test::wait_until([&] { return !banner_shown(); }, 60s));
    ASSERT_TRUE(client_.ping(window_));
    const test::Image first = client_.screenshot();
    ASSERT_TRUE(test::wait_until([&] { return client_.screenshot().rgb != first.rgb; }, 60s, 50ms))
        << "the tour never moved the view";
    ASSERT_TRUE(program_->running());
    ASSERT_TRUE(program_has_focus());

    const Window other = client_.create_window(200, 150, "another program");
    client_.focus(other);
    EXPECT_EQ(program_->wait_exit(30s), 0) << program_->stderr_text();
}

TEST_F(ViewerMotion, MouseLookCentresTheCursorFirstAndTurnsFromTheThirdMovement) {
    // A key outside the table starts the tour's wait over; every movement after it does too.
    client_.key(XK_a);
    ASSERT_TRUE(client_.ping(window_));
    const test::Image start = client_.screenshot();
    const std::vector<std::uint8_t> start_rows = view_rows(start);

    // First movement: the step turns nothing and puts the cursor at the centre.
    client_.move_pointer(600, 400);
    ASSERT_TRUE(test::wait_until([&] { return client_.pointer() == std::make_pair(512, 384); }, 5s))
        << "pointer at " << client_.pointer().first << ", " << client_.pointer().second;
    ASSERT_TRUE(client_.ping(window_));
    EXPECT_TRUE(view_rows(client_.screenshot()) == start_rows) << "the first movement turned the view";

    // Second movement, 50 pixels to the right: its step still works on the centre.
    damage_.reset();
    client_.move_pointer(562, 384);
    ASSERT_TRUE(client_.ping(window_));
    ASSERT_TRUE(damage_.wait_drawn(5s)) << "no redraw for the second movement";
    EXPECT_TRUE(view_rows(client_.screenshot()) == start_rows) << "the second movement turned the view";

    // Third movement: the view turns by the second one, 50 / 8 degrees to the right.
    client_.move_pointer(612, 384);
    ASSERT_TRUE(client_.ping(window_));
    const test::Image turned = client_.screenshot();
    ASSERT_TRUE(view_rows(turned) != start_rows) << "the third movement turned nothing";
    // Turning right slides the panorama left: in the middle columns by about
    // 322 px * tan(6.25 degrees), 35 px, for the field of view of 100 degrees on 768 rows.
    for (int y : kRows) {
        const int shift = leftward_shift(start, turned, y);
        EXPECT_GE(shift, 31) << "row " << y;
        EXPECT_LE(shift, 39) << "row " << y;
    }
    EXPECT_TRUE(program_->running());
}

}  // namespace
