// The preview from outside: the test plays the screen-saver host with a preview box of its
// own on a private Xvfb, starts the program with "/p <box>", and looks at what the box shows,
// at the program's end when the box goes or a close request comes, and at a viewer started
// beside it. The screenshots of the box are written to $TELVARA_TEST_SHOTS when it is set.
#include "support/xclient.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/image.h"
#include "support/program.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;

// How long the program may take to end by itself: its watch looks every 400 ms, and a slow
// (sanitised, loaded) machine needs more. The point is that it ends at all; it would run on.
constexpr auto kEnds = 10s;

constexpr int kBoxWidth = 152, kBoxHeight = 112;
constexpr const char* kCaption = "Telvara Ekran Koruyucusu";

// A label of the card where the box shows it: its top-left pixel and its font.
struct CardLabel {
    const char* text;
    int x, y;
    double points;
    bool red;
    bool visible;  // false when the box clips it away entirely
};

struct CardLayout {
    const char* what;
    int server_dpi;
    std::optional<int> xft_dpi;  // the Xft.dpi resource, when set
    int font_dpi;                // what the card's fonts are set at
    std::vector<CardLabel> labels;
};

const CardLayout kLayouts[] = {
    {"96 dpi, 15 twips a pixel", 96, std::nullopt, 96,
     {{"Tel", 32, 0, 14.25, false, true},
      {"vara", 32, 16, 14.25, false, true},
      {"Ekran Koruyucu", 32, 48, 9.75, false, true},
      {"( Ver.1.0.0.3 )", 40, 64, 9.75, false, true},
      {"telvara.example", 16, 88, 14.25, true, true}}},
    // The server's own resolution does not count: only Xft.dpi does.
    {"120 dpi server without Xft.dpi, 15 twips a pixel", 120, std::nullopt, 96,
     {{"Tel", 32, 0, 14.25, false, true},
      {"vara", 32, 16, 14.25, false, true},
      {"Ekran Koruyucu", 32, 48, 9.75, false, true},
      {"( Ver.1.0.0.3 )", 40, 64, 9.75, false, true},
      {"telvara.example", 16, 88, 14.25, true, true}}},
    {"Xft.dpi 120, 12 twips a pixel", 120, 120, 120,
     {{"Tel", 40, 0, 14.25, false, true},
      {"vara", 40, 20, 14.25, false, true},
      {"Ekran Koruyucu", 40, 60, 9.75, false, true},
      {"( Ver.1.0.0.3 )", 50, 80, 9.75, false, true},
      {"telvara.example", 20, 110, 14.25, true, false}}},
};

void PrintTo(const CardLayout& layout, std::ostream* out) { *out << layout.what; }

struct Box {
    int x0, y0, x1, y1;  // x1, y1 exclusive
    bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The area a label may paint: from its top-left pixel to the box's right edge, a line of its
// font high (with room for the descenders).
Box area_of(const CardLabel& label, int dpi) {
    const int line = static_cast<int>(std::ceil(label.points * dpi / 72.0 * 1.25));
    return {label.x, label.y, kBoxWidth, std::min(label.y + line, kBoxHeight)};
}

bool lit(const std::array<uint8_t, 3>& p) { return p[0] || p[1] || p[2]; }

// What is wrong with the picture of the box; empty when it shows the card as laid out: the
// labels' text in their colours starting at their pixels, everything else black.
std::string card_problems(const test::Image& shot, const CardLayout& layout) {
    if (shot.width != kBoxWidth || shot.height != kBoxHeight)
        return "the box shot is " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
    std::vector<Box> areas;
    for (const CardLabel& label : layout.labels) areas.push_back(area_of(label, layout.font_dpi));

    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const auto p = shot.at(x, y);
            if (!lit(p)) continue;
            bool inside = false;
            for (std::size_t i = 0; i < areas.size(); ++i) {
                if (!areas[i].holds(x, y)) continue;
                inside = true;
                const bool red = layout.labels[i].red;
                const bool fits = red ? p[1] <= 8 && p[2] <= 8 : std::abs(p[0] - p[1]) <= 8 && std::abs(p[1] - p[2]) <= 8;
                if (!fits)
                    return "pixel " + std::to_string(x) + ", " + std::to_string(y) + " in the area of \"" +
                           layout.labels[i].text + "\" has a colour (" + std::to_string(p[0]) + ", " +
                           std::to_string(p[1]) + ", " + std::to_string(p[2]) + ") not of its text";
            }
            if (!inside)
                return "pixel " + std::to_string(x) + ", " + std::to_string(y) + " is not black (" +
                       std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
        }

    for (std::size_t i = 0; i < areas.size(); ++i) {
        const CardLabel& label = layout.labels[i];
        if (!label.visible) continue;
        const Box& area = areas[i];
        // Rows no other label may paint tell where this one begins.
        int left = kBoxWidth, top = kBoxHeight, bright = 0;
        for (int y = area.y0; y < area.y1; ++y) {
            bool shared = false;
            for (std::size_t j = 0; j < areas.size(); ++j)
                shared = shared || (j != i && areas[j].holds(areas[j].x0, y));
            for (int x = area.x0; x < area.x1; ++x) {
                const auto p = shot.at(x, y);
                if (!lit(p)) continue;
                bright += label.red ? p[0] >= 200 : p[0] >= 200 && p[1] >= 200 && p[2] >= 200;
                if (shared) continue;
                left = std::min(left, x);
                top = std::min(top, y);
            }
        }
        const std::string name = std::string("\"") + label.text + "\"";
        const double pixels = label.points * layout.font_dpi / 72.0;
        if (bright < 10) return name + " shows " + std::to_string(bright) + " bright pixels of its colour";
        if (left > label.x + 3)
            return name + " begins at column " + std::to_string(left) + ", not at " + std::to_string(label.x);
        if (top > label.y + pixels / 2)
            return name + " begins at row " + std::to_string(top) + ", not at " + std::to_string(label.y);
    }
    return {};
}

void keep_shot(const test::Image& shot, const std::string& name) {
    if (const char* folder = std::getenv("TELVARA_TEST_SHOTS")) test::save_png(shot, std::string(folder) + "/" + name + ".png");
}

class PreviewEndToEnd : public ::testing::Test {
protected:
    explicit PreviewEndToEnd(test::XvfbOptions options = {}) : server(options), client(server.display()) {}

    test::ProgramOptions options(std::vector<std::string> args) {
        test::ProgramOptions o;
        o.args = std::move(args);
        o.env = {{"DISPLAY", server.display()},
                 {"TELVARA_C_ROOT", c_root.path()},
                 {"XDG_CONFIG_HOME", config.path()}};
        return o;
    }

    // The host's preview box, blue so that any part of it the card leaves uncovered shows.
    Window make_host() {
        const Window host = client.create_window(kBoxWidth, kBoxHeight, "preview box");
        client.set_background(host, 0, 0, 255);
        return host;
    }

    // The card, once the program has put it into the box and it is on the screen.
    Window wait_for_card(Window host, test::Program& program) {
        Window card = 0;
        const bool placed = test::wait_until(
            [&] {
                const std::vector<Window> kids = client.children(host);
                card = kids.empty() ? 0 : kids.back();
                return card && client.is_viewable(card);
            },
            20s);
        EXPECT_TRUE(placed) << "the card never showed in the box\n" << program.stderr_text();
        return placed ? card : 0;
    }

    // The program ended by itself with status 0 (an error box would keep it or end it with 1),
    // and the server had nothing to complain of: also where the host destroyed the box under a
    // card that was drawing, what went to the vanished window is no error of the program's.
    static void expect_clean_end(test::Program& program) {
        EXPECT_EQ(program.wait_exit(kEnds), 0) << program.stderr_text();
        EXPECT_EQ(program.stderr_text().find("X11:"), std::string::npos) << program.stderr_text();
    }

    // The events of one type that reached a window of the test's (or one it selected input
    // on) until now, oldest first.
    std::vector<XEvent> events_of(Window window, int type) {
        client.sync();
        std::vector<XEvent> events;
        for (XEvent event; XCheckTypedWindowEvent(client.display(), window, type, &event);) events.push_back(event);
        return events;
    }

    test::XvfbServer server;
    test::XClient client;
    test::TempDir c_root;
    test::TempDir config;
};

class PreviewLayout : public PreviewEndToEnd, public ::testing::WithParamInterface<CardLayout> {
protected:
    PreviewLayout() : PreviewEndToEnd({.dpi = GetParam().server_dpi}) {}
};

TEST_P(PreviewLayout, TitleCardFillsTheBoxAndEndsWithIt) {
    const CardLayout& layout = GetParam();
    if (layout.xft_dpi) client.set_xft_dpi(*layout.xft_dpi);  // before the program connects
    const Window host = make_host();
    test::Program program(options({"/p", std::to_string(host)}));
    const Window card = wait_for_card(host, program);
    ASSERT_NE(card, 0u);

    EXPECT_EQ(client.parent(card), host);
    const test::Geometry box = client.geometry(host), placed = client.geometry(card);
    EXPECT_EQ(placed.x - box.x, 0);
    EXPECT_EQ(placed.y - box.y, 0);
    EXPECT_EQ(placed.width, kBoxWidth);
    EXPECT_EQ(placed.height, kBoxHeight);

    test::Image shot;
    std::string problems;
    test::wait_until([&] {
        shot = client.screenshot(host);
        problems = card_problems(shot, layout);
        return problems.empty();
    }, 10s, 20ms);
    keep_shot(shot, std::string("preview-card-") + std::to_string(layout.font_dpi) + "-" +
                        std::to_string(layout.server_dpi));
    EXPECT_EQ(problems, "") << layout.what;

    client.destroy_window(host);
    expect_clean_end(program);
}

INSTANTIATE_TEST_SUITE_P(Dpi, PreviewLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& param_info) {
                             return std::string(param_info.param.xft_dpi ? "XftDpi" : "Server") +
                                    std::to_string(param_info.param.xft_dpi.value_or(param_info.param.server_dpi));
                         });

TEST_F(PreviewEndToEnd, CloseRequestTakesTheCardOutAndASecondOneDoesNoHarm) {
    const Window host = make_host();
    test::Program program(options({"/p", std::to_string(host)}));
    const Window card = wait_for_card(host, program);
    ASSERT_NE(card, 0u);

    client.send_close_request(card);
    client.send_close_request(card);
    EXPECT_TRUE(test::wait_until([&] { return client.children(host).empty(); }, kEnds))
        << "the card stayed in the box";
    expect_clean_end(program);
    const test::Image shot = client.screenshot(host);
    keep_shot(shot, "preview-after-close");
    EXPECT_EQ(shot.at(kBoxWidth / 2, kBoxHeight / 2), (std::array<uint8_t, 3>{0, 0, 255}));
}

// Without a box the card has no size, and X has no windows of no size: nothing of the program
// may come up on the screen, not even for the moment until the watch ends it.
TEST_F(PreviewEndToEnd, WithoutAHostWindowNothingShowsAndTheProgramEndsAtTheFirstTick) {
    // 2147483647 lies beyond every client's range of ids: it names no window.
    const std::vector<std::vector<std::string>> command_lines = {
        {"/p"}, {"/P:1234"}, {"/P", "none"}, {"/p", "2147483647"}};
    client.select_input(client.root(), SubstructureNotifyMask);
    for (const auto& args : command_lines) {
        SCOPED_TRACE(args.size() == 1 ? args[0] : args[0] + " " + args[1]);
        test::Program program(options(args));
        expect_clean_end(program);
        // The root's notices do reach the test: the program's hidden form came and went.
        EXPECT_FALSE(events_of(client.root(), CreateNotify).empty());
        EXPECT_FALSE(events_of(client.root(), DestroyNotify).empty());
        for (const XEvent& event : events_of(client.root(), MapNotify))
            ADD_FAILURE() << "window " << event.xmap.window << " of the program was mapped on the root";
    }
}

// A host destroys its box at some moment while the card draws its first picture into it: the
// drawing meets a window the server has destroyed before the program has read that it went.
TEST_F(PreviewEndToEnd, HostDestroyedWhileTheCardDrawsLeavesNoErrors) {
    for (const int delay_ms : {0, 1, 2, 4, 8, 12, 16, 24, 32, 48, 64, 80}) {
        SCOPED_TRACE("box destroyed " + std::to_string(delay_ms) + " ms after the card showed in it");
        const Window host = make_host();
        client.discard_events();
        test::Program program(options({"/p", std::to_string(host)}));
        // The card is mapped into the box: its first Expose is on its way to the program.
        ASSERT_TRUE(test::wait_until([&] {
            XEvent event;
            return XCheckTypedWindowEvent(client.display(), host, MapNotify, &event) && event.xmap.window != host;
        }, 20s)) << program.stderr_text();
        // Not a wait for anything: the moment of the destruction is what the cases vary.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        client.destroy_window(host);
        expect_clean_end(program);
    }
}

TEST_F(PreviewEndToEnd, ViewerDoesNotStartBesideAHiddenPreview) {
    const Window host = make_host();
    test::Program preview(options({"/p", std::to_string(host)}));
    const Window card = wait_for_card(host, preview);
    ASSERT_NE(card, 0u);

    test::Program viewer(options({"/s"}));
    EXPECT_EQ(viewer.wait_exit(20s), 0) << viewer.stderr_text();
    // The preview's form is the one window of that caption, hidden.
    const std::vector<Window> forms = client.find_windows("Telvara Ekran Koruyucusu");
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_FALSE(client.is_viewable(forms[0]));
    EXPECT_TRUE(preview.running());
    EXPECT_EQ(client.parent(card), host);

    client.destroy_window(host);
    expect_clean_end(preview);
}

// A host that made its preview box and ended before the program connected: the server hands
// the host's client slot, and with it the box's id, to the program, whose first window then has
// that id. Such an id is no host, and the preview ends at its first tick.
class PreviewWithAHostIdGivenAgain : public PreviewEndToEnd {
protected:
    // No client before the test's own, so that the slots the server hands out are known.
    PreviewWithAHostIdGivenAgain() : PreviewEndToEnd({.probe = false}) {}
};

TEST_F(PreviewWithAHostIdGivenAgain, IdThatNamesTheProgramsOwnWindowIsNoHostAndAViewerStartsAfterIt) {
    Window stale = 0;
    {
        test::XClient host(server.display());
        stale = host.create_window(kBoxWidth, kBoxHeight, "preview box");
    }
    // Its windows are gone once the server has freed the host's slot.
    ASSERT_TRUE(test::wait_until([&] { return !client.window_exists(stale); }, kEnds));
    client.select_input(client.root(), SubstructureNotifyMask);

    test::Program preview(options({"/p", std::to_string(stale)}));
    const std::optional<int> status = preview.wait_exit(kEnds);
    bool own = false;
    for (const XEvent& event : events_of(client.root(), CreateNotify)) own = own || event.xcreatewindow.window == stale;
    ASSERT_TRUE(own) << "the program made no window with the id " << stale << " of the host that ended";
    EXPECT_EQ(status, 0) << "the preview did not end by itself\n" << preview.stderr_text();
    EXPECT_EQ(preview.stderr_text().find("X11:"), std::string::npos) << preview.stderr_text();

    // No hidden preview form is left whose caption would end every viewer at once.
    test::Program viewer(options({"/s"}));
    const Window form = client.find_window(kCaption, 20s);
    ASSERT_NE(form, 0u) << viewer.stderr_text();
    EXPECT_TRUE(client.wait_mapped(form, 20s)) << viewer.stderr_text();
    EXPECT_TRUE(viewer.running()) << viewer.stderr_text();
}

// A window that exists but cannot hold the card (an input-only window takes no children that
// draw): the card stays out of it, and the program must not run on unseen.
TEST_F(PreviewEndToEnd, HostThatCannotHoldTheCardEndsThePreviewAtTheFirstTick) {
    XSetWindowAttributes attributes{};
    const Window host = XCreateWindow(client.display(), client.root(), 0, 0, kBoxWidth, kBoxHeight, 0, 0, InputOnly,
                                      CopyFromParent, 0, &attributes);
    XMapWindow(client.display(), host);
    client.sync();
    test::Program program(options({"/p", std::to_string(host)}));
    expect_clean_end(program);
    EXPECT_TRUE(client.window_exists(host));
    EXPECT_TRUE(client.children(host).empty());
}

}  // namespace
