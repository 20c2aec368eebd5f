// Drive C: end to end, as the viewer meets it on a user's machine: a runtime folder that others
// may write is not taken for the root (the private folder under $TMPDIR is, and what others
// put in the runtime folder stays untouched), and a leftover where the scratch folder belongs in
// the user's own root is removed, never followed. In each case the viewer draws the panorama
// and drive C: is left empty; the built program runs on an Xvfb of the test's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "support/panorama_view.h"
#include "support/program.h"
#include "support/files.h"
#include "support/wait.h"
#include "support/xclient.h"
#include "support/xvfb_server.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

const std::string kCaption = "Telvara Ekran Koruyucusu";
constexpr auto kLong = 60s;  // generous for a sanitised build on a loaded machine

// Runs one viewer to its end: it must show the panorama's start view (a key now and then holds
// the tour back), then F10 ends it with status 0.
void run_viewer_to_the_panorama(test::XClient& x, test::ProgramOptions options) {
    options.args = {"/s"};
    test::Program viewer(std::move(options));
    const Window window = x.find_window(kCaption, kLong);
    ASSERT_NE(window, 0u) << viewer.stderr_text();
    ASSERT_TRUE(x.wait_mapped(window, kLong)) << "the viewer never showed";
    EXPECT_TRUE(test::wait_until(
        [&] {
            x.key(XK_Shift_L);
            return test::shows_start_view(x.screenshot());
        },
        kLong, 100ms))
        << "the viewer shows no panorama";
    ASSERT_TRUE(test::wait_until([&] { return x.focus_within(window); }, kLong));
    x.key(XK_F10);
    EXPECT_EQ(viewer.wait_exit(kLong), 0) << viewer.stderr_text();
}

TEST(RuntimeFolder, OneThatOthersMayWriteIsNotTakenForDriveC) {
    test::XvfbServer server;
    test::XClient x(server.display());
    test::TempDir runtime, temporary, config;
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0777), 0);
    // What another user could have put there: the scratch folder, with a FIFO for the file,
    // on which a reader would block.
    fs::create_directory(runtime / "TelvaraPanorama");
    ASSERT_EQ(::mkfifo((runtime / "TelvaraPanorama/panorama.bmp").c_str(), 0666), 0);
    const std::set<std::string> before = test::listing(runtime.path());

    test::ProgramOptions options;
    options.env = {{"DISPLAY", server.display()}, {"XDG_RUNTIME_DIR", runtime.path()},
                   {"TMPDIR", temporary.path()}, {"XDG_CONFIG_HOME", config.path()}};
    options.unset_env = {"TELVARA_C_ROOT"};
    run_viewer_to_the_panorama(x, options);

    EXPECT_EQ(test::listing(runtime.path()), before);
    const std::string fallback = temporary / ("telvara-" + std::to_string(::geteuid()));
    struct stat st {};
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0) << "the private folder was not made";
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(test::listing(fallback).empty()) << *test::listing(fallback).begin();
}

// A leftover where the scratch folder belongs, in a root of the user's own (mode 0700).
struct Leftover {
    const char* name;
    std::function<void(const std::string& at, const test::TempDir& outside)> make;
};

void PrintTo(const Leftover& leftover, std::ostream* out) { *out << leftover.name; }

class LeftoverInTheOwnRoot : public ::testing::TestWithParam<Leftover> {};

TEST_P(LeftoverInTheOwnRoot, IsRemovedAndThePanoramaDrawn) {
    test::XvfbServer server;
    test::XClient x(server.display());
    test::TempDir c_root, config, outside;
    // What a link there points at: a folder of the same shape, which must stay as it is.
    fs::create_directory(outside / "scratch");
    test::write_file(outside / "scratch/panorama.bmp", "not a bitmap");
    test::write_file(outside / "scratch/notes.txt", "someone's notes");
    GetParam().make(c_root / "TelvaraPanorama", outside);
    const std::set<std::string> outside_before = test::listing(outside.path());

    test::ProgramOptions options;
    options.env = {{"DISPLAY", server.display()}, {"TELVARA_C_ROOT", c_root.path()}, {"XDG_CONFIG_HOME", config.path()}};
    run_viewer_to_the_panorama(x, options);

    const std::set<std::string> left = test::listing(c_root.path());
    EXPECT_TRUE(left.empty()) << "left behind: " << *left.begin();
    EXPECT_EQ(test::listing(outside.path()), outside_before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LeftoverInTheOwnRoot,
    ::testing::Values(Leftover{"LinkToAFolder",
                               [](const std::string& at, const test::TempDir& outside) {
                                   fs::create_directory_symlink(outside / "scratch", at);
                               }},
                      Leftover{"Fifo", [](const std::string& at, const test::TempDir&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
                      Leftover{"File", [](const std::string& at, const test::TempDir&) { test::write_file(at, "x"); }}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
