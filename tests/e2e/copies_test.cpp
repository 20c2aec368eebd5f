// Copies of the program side by side, end to end, as a host that starts it twice would have
// them: copies started at the same moment on one display, of which one runs its viewer; the
// claim on the display as another client sees it, held while a copy runs and gone after any
// end, a kill included; and copies of one user on two displays, which share drive C: and its
// scratch file. Each test has Xvfb servers of its own; pixels read back say whether a viewer
// drew the panorama rather than a plain sphere.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/panorama_view.h"
#include "support/program.h"
#include "support/files.h"
#include "support/wait.h"
#include "support/xclient.h"
#include "support/xvfb_server.h"

namespace {

using namespace std::chrono_literals;

const std::string kCaption = "Telvara Ekran Koruyucusu";
// Generous: ten sanitised copies at once on a loaded machine. The tests wait for what they
// look for and never for this long when all is well.
constexpr auto kLong = 60s;

// A copy on a display, with drive C: and the configuration home given.
test::ProgramOptions copy_on(const std::string& display, const std::string& c_root, const std::string& config_home,
                              std::vector<std::string> args) {
    test::ProgramOptions options;
    options.args = std::move(args);
    options.env = {{"DISPLAY", display}, {"TELVARA_C_ROOT", c_root}, {"XDG_CONFIG_HOME", config_home}};
    return options;
}

// The owner of the claim on screen 0, as the server has it; None when nobody holds it.
Window claim_owner(test::XClient& x) { return XGetSelectionOwner(x.display(), x.atom("_TELVARA_INSTANCE_S0")); }

// The viewer on each display shows the panorama's start view at some moment. A key now and then
// holds every tour back meanwhile, so that no view moves before it is looked at.
bool all_draw_the_panorama(const std::vector<test::XClient*>& displays) {
    std::vector<bool> seen(displays.size(), false);
    return test::wait_until(
        [&] {
            bool all = true;
            for (std::size_t i = 0; i < displays.size(); ++i) {
                displays[i]->key(XK_Shift_L);
                if (!seen[i]) seen[i] = test::shows_start_view(displays[i]->screenshot());
                all = all && seen[i];
            }
            return all;
        },
        kLong, 100ms);
}

// F10: the orderly end of a viewer, with status 0.
void end_with_f10(test::XClient& x, Window viewer, test::Program& copy) {
    ASSERT_TRUE(test::wait_until([&] { return x.focus_within(viewer); }, kLong)) << "the viewer never got the focus";
    x.key(XK_F10);
    EXPECT_EQ(copy.wait_exit(kLong), 0) << copy.stderr_text();
}

// The connections the server has taken: its open sockets, the listening ones included.
std::size_t server_sockets(const test::XvfbServer& server) {
    std::size_t sockets = 0;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(server.server_pid()) + "/fd", error))
        if (std::filesystem::read_symlink(fd.path(), error).string().rfind("socket:", 0) == 0) ++sockets;
    return sockets;
}

// Starts copies so that they all set out at the same moment: while this client holds the
// server grabbed, each copy gets as far as its connection, which the server takes but does not
// answer; once it has taken all of them, the grab ends and every copy goes on at once.
std::vector<std::unique_ptr<test::Program>> start_at_once(const test::XvfbServer& server, test::XClient& x,
                                                           int count, const test::ProgramOptions& options) {
    XGrabServer(x.display());
    x.sync();
    const std::size_t before = server_sockets(server);
    std::vector<std::unique_ptr<test::Program>> copies;
    for (int i = 0; i < count; ++i) copies.push_back(std::make_unique<test::Program>(options));
    const bool connected = test::wait_until([&] { return server_sockets(server) >= before + count; }, kLong, 10ms);
    XUngrabServer(x.display());
    x.sync();
    EXPECT_TRUE(connected) << "not every copy connected";
    return copies;
}

// --- copies on one display ---------------------------------------------------------------

TEST(CopiesAtOnce, OneRunsItsViewerAndDrawsThePanoramaTheOthersEndQuietly) {
    test::XvfbServer server;
    test::XClient x(server.display());
    test::TempDir c_root, config;
    constexpr int kCopies = 10, kRounds = 5;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto copies = start_at_once(server, x, kCopies, copy_on(server.display(), c_root.path(), config.path(), {"/s"}));

        std::vector<test::Program*> running;
        const bool settled = test::wait_until(
            [&] {
                running.clear();
                for (auto& copy : copies)
                    if (copy->running()) running.push_back(copy.get());
                return running.size() <= 1;
            },
            kLong, 20ms);
        ASSERT_TRUE(settled) << running.size() << " copies run on";
        ASSERT_EQ(running.size(), 1u) << "no copy runs a viewer";
        for (auto& copy : copies)
            if (copy.get() != running[0]) {
                EXPECT_EQ(copy->wait_exit(0ms), 0);
                EXPECT_EQ(copy->stderr_text(), "");
            }

        const std::vector<Window> viewers = x.find_windows(kCaption);
        ASSERT_EQ(viewers.size(), 1u);
        ASSERT_TRUE(x.wait_mapped(viewers[0], kLong));
        ASSERT_TRUE(all_draw_the_panorama({&x})) << "the viewer shows no panorama";
        end_with_f10(x, viewers[0], *running[0]);
        EXPECT_TRUE(test::listing(c_root.path()).empty()) << *test::listing(c_root.path()).begin();
    }
}

// A copy that finds the claim taken goes on as it would on finding the caption: a viewer ends
// at once and quietly; a configure dialog or a preview, which the caption never stops, runs.
// Another client holds the claim here, so that no captioned window exists to be found.
TEST(Claim, HeldElsewhereStopsAViewerButNotADialogOrAPreview) {
    test::XvfbServer server;
    test::XClient x(server.display());
    test::TempDir c_root, config;
    const Window holder = x.create_window(1, 1, "holder", false);
    XSetSelectionOwner(x.display(), x.atom("_TELVARA_INSTANCE_S0"), holder, CurrentTime);
    x.sync();
    ASSERT_EQ(claim_owner(x), holder);
    auto start = [&](std::vector<std::string> args) {
        return std::make_unique<test::Program>(copy_on(server.display(), c_root.path(), config.path(), std::move(args)));
    };
    {
        SCOPED_TRACE("/s");
        auto viewer = start({"/s"});
        EXPECT_EQ(viewer->wait_exit(kLong), 0);
        EXPECT_EQ(viewer->stderr_text(), "");
        EXPECT_TRUE(x.find_windows(kCaption).empty());
    }
    {
        SCOPED_TRACE("/c");
        auto dialog = start({"/c"});
        const Window window = x.find_window(kCaption, kLong);
        ASSERT_NE(window, 0u) << dialog->stderr_text();
        EXPECT_TRUE(x.wait_mapped(window, kLong));
        x.send_close_request(window);
        EXPECT_EQ(dialog->wait_exit(kLong), 0) << dialog->stderr_text();
    }
    {
        SCOPED_TRACE("/p");
        const Window host = x.create_window(152, 112, "preview host");
        auto preview = start({"/p", std::to_string(host)});
        EXPECT_TRUE(test::wait_until([&] { return !x.children(host).empty(); }, kLong)) << "no card in the host";
        x.destroy_window(host);
        EXPECT_EQ(preview->wait_exit(kLong), 0) << preview->stderr_text();
    }
    EXPECT_EQ(claim_owner(x), holder) << "a copy took the claim from its owner";
}

// The claim has no content: a client that asks its owner for it gets a refusal at once, as
// ICCCM has an owner answer a conversion it cannot make, instead of waiting in vain.
TEST(Claim, AClientThatAsksForItsContentIsRefused) {
    test::XvfbServer server;
    test::XClient x(server.display());
    test::TempDir c_root, config;
    test::Program dialog(copy_on(server.display(), c_root.path(), config.path(), {"/c"}));
    const Window window = x.find_window(kCaption, kLong);
    ASSERT_NE(window, 0u) << dialog.stderr_text();
    ASSERT_TRUE(test::wait_until([&] { return claim_owner(x) != 0; }, kLong)) << "the dialog holds no claim";

    const Window requestor = x.create_window(1, 1, "requestor", false);
    const Atom selection = x.atom("_TELVARA_INSTANCE_S0");
    XConvertSelection(x.display(), selection, XA_STRING, x.atom("TELVARA_TEST_CONTENT"), requestor, CurrentTime);
    x.sync();
    XEvent reply{};
    ASSERT_TRUE(test::wait_until(
        [&] { return XCheckTypedWindowEvent(x.display(), requestor, SelectionNotify, &reply) == True; }, kLong, 10ms))
        << "the owner never answered";
    EXPECT_EQ(reply.xselection.selection, selection);
    EXPECT_EQ(reply.xselection.target, XA_STRING);
    EXPECT_EQ(reply.xselection.property, static_cast<Atom>(None)) << "a refusal names no property";

    x.send_close_request(window);
    EXPECT_EQ(dialog.wait_exit(kLong), 0) << dialog.stderr_text();
}

// Every copy that shows a captioned form holds the claim while it runs, and the server drops
// it however the copy ends.
struct Ending {
    const char* name;
    std::vector<std::string> args;
    // Ends the copy; the expected exit status.
    std::function<void(test::XClient&, Window window, Window host, test::Program&)> end;
    int status;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class ClaimEnds : public ::testing::TestWithParam<Ending> {};

TEST_P(ClaimEnds, WithTheCopy) {
    test::XvfbServer server;
    test::XClient x(server.display());
    test::TempDir c_root, config;
    std::vector<std::string> args = GetParam().args;
    Window host = 0;
    if (args[0] == "/p") {
        host = x.create_window(152, 112, "preview host");
        args.push_back(std::to_string(host));
    }
    ASSERT_EQ(claim_owner(x), 0u);
    test::Program copy(copy_on(server.display(), c_root.path(), config.path(), args));
    const Window window = x.find_window(kCaption, kLong);
    ASSERT_NE(window, 0u) << copy.stderr_text();
    EXPECT_NE(claim_owner(x), 0u) << "the copy holds no claim";
    EXPECT_TRUE(x.find_windows(kCaption) == std::vector<Window>{window});  // the claim bears no caption

    GetParam().end(x, window, host, copy);
    EXPECT_EQ(copy.wait_exit(kLong), GetParam().status) << copy.stderr_text();
    EXPECT_TRUE(test::wait_until([&] { return claim_owner(x) == 0; }, kLong)) << "the claim outlived the copy";

    // And the next viewer runs.
    test::Program next(copy_on(server.display(), c_root.path(), config.path(), {"/s"}));
    ASSERT_TRUE(test::wait_until([&] { return x.find_windows(kCaption).size() == 1 && claim_owner(x) != 0; }, kLong))
        << next.stderr_text();
    const Window viewer = x.find_windows(kCaption)[0];
    ASSERT_TRUE(x.wait_mapped(viewer, kLong)) << next.stderr_text();
    EXPECT_TRUE(all_draw_the_panorama({&x}));
    end_with_f10(x, viewer, next);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ClaimEnds,
    ::testing::Values(
        Ending{"ViewerByF10", {"/s"}, [](auto& x, Window w, Window, auto& copy) { end_with_f10(x, w, copy); }, 0},
        Ending{"ViewerByTheActiveWindowWatch", {"/s"},
               [](auto& x, Window w, Window, auto&) {
                   ASSERT_TRUE(x.wait_mapped(w, kLong));
                   ASSERT_TRUE(test::wait_until([&] { return x.focus_within(w); }, kLong));
                   ASSERT_TRUE(all_draw_the_panorama({&x}));
                   // A change on the drawn screen (the tour's first zoom, or the banner going)
                   // shows that ticks ran while the viewer held the focus: the watch has its
                   // window.
                   const test::Image first = x.screenshot();
                   ASSERT_TRUE(test::wait_until([&] { return x.screenshot().rgb != first.rgb; }, kLong, 50ms));
                   x.focus(x.create_window(10, 10, "another program"));
               },
               0},
        Ending{"ViewerKilledWhileItHoldsTheClaim", {"/s"},
               [](auto& x, Window w, Window, auto& copy) {
                   ASSERT_TRUE(x.wait_mapped(w, kLong));
                   ::kill(copy.pid(), SIGKILL);
               },
               128 + SIGKILL},
        Ending{"DialogClosed", {"/c"}, [](auto& x, Window w, Window, auto&) { x.send_close_request(w); }, 0},
        Ending{"PreviewWhoseHostWent", {"/p"}, [](auto& x, Window, Window host, auto&) { x.destroy_window(host); }, 0}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// --- copies on two displays --------------------------------------------------------------

// Two copies of one user, each the only one on its display, started together: both run their
// viewer, and their round trips through the one scratch file do not spoil each other's texture.
TEST(TwoDisplays, CopiesOfOneUserBothDrawThePanoramaAndLeaveDriveCEmpty) {
    test::XvfbServer first_server, second_server;
    test::XClient first(first_server.display()), second(second_server.display());
    test::TempDir c_root, config;
    constexpr int kRounds = 3;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::Program on_first(copy_on(first_server.display(), c_root.path(), config.path(), {"/s"}));
        test::Program on_second(copy_on(second_server.display(), c_root.path(), config.path(), {"/s"}));
        const Window first_viewer = first.find_window(kCaption, kLong);
        const Window second_viewer = second.find_window(kCaption, kLong);
        ASSERT_NE(first_viewer, 0u) << on_first.stderr_text();
        ASSERT_NE(second_viewer, 0u) << on_second.stderr_text();
        ASSERT_TRUE(first.wait_mapped(first_viewer, kLong));
        ASSERT_TRUE(second.wait_mapped(second_viewer, kLong));
        ASSERT_TRUE(all_draw_the_panorama({&first, &second})) << "a viewer shows no panorama";
        end_with_f10(first, first_viewer, on_first);
        end_with_f10(second, second_viewer, on_second);
        const auto left = test::listing(c_root.path());
        EXPECT_TRUE(left.empty()) << "left behind: " << *left.begin();
    }
}

}  // namespace
