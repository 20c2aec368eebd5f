// The test-support helpers that need no X server: child processes (exit status, captured
// output, environment, no child outliving its Program), temporary folders, and pictures
// (JPEG decoding checked against ImageMagick's, PNG written and read back).
#include "support/image.h"
#include "support/program.h"

#include "assets/assets.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

test::ProgramOptions shell(const std::string& script) {
    test::ProgramOptions options;
    options.executable = "/bin/sh";
    options.args = {"-c", script};
    return options;
}

TEST(Program, ReportsTheExitStatusAndCapturesBothStreams) {
    struct Case {
        const char* script;
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"exit 0", 0, "", ""},
        {"echo hi; echo err >&2; exit 3", 3, "hi\n", "err\n"},
        {"printf 'a\\nb'; exit 255", 255, "a\nb", ""},
        {"echo before >&2; kill -TERM $$", 128 + SIGTERM, "", "before\n"},
        {"kill -KILL $$", 128 + SIGKILL, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        test::Program program(shell(c.script));
        EXPECT_EQ(program.wait_exit(60s), c.status);
        EXPECT_EQ(program.wait_exit(0ms), c.status);  // the status stays once reaped
        EXPECT_FALSE(program.running());
        EXPECT_EQ(program.stdout_text(), c.out);
        EXPECT_EQ(program.stderr_text(), c.err);
    }
}

TEST(Program, EnvironmentIsInheritedOverriddenAndTrimmed) {
    setenv("TELVARA_SUPPORT_KEPT", "kept", 1);
    setenv("TELVARA_SUPPORT_REMOVED", "still here", 1);
    setenv("TELVARA_SUPPORT_REPLACED", "old", 1);
    auto options = shell(
        "echo \"$TELVARA_SUPPORT_KEPT|${TELVARA_SUPPORT_REMOVED-unset}|$TELVARA_SUPPORT_REPLACED|$TELVARA_SUPPORT_NEW\"");
    options.env = {{"TELVARA_SUPPORT_REPLACED", "new value"}, {"TELVARA_SUPPORT_NEW", "a=b c"}};
    options.unset_env = {"TELVARA_SUPPORT_REMOVED"};
    test::Program program(options);
    ASSERT_EQ(program.wait_exit(60s), 0) << program.stderr_text();
    EXPECT_EQ(program.stdout_text(), "kept|unset|new value|a=b c\n");
}

TEST(Program, MuchOutputDoesNotBlockTheChild) {
    // Far more than a pipe holds: a child writing into an unread pipe would never end.
    test::Program program(shell("head -c 3000000 /dev/zero | tr '\\0' x; echo done >&2"));
    ASSERT_EQ(program.wait_exit(60s), 0);
    EXPECT_EQ(program.stdout_text().size(), 3000000u);
    EXPECT_EQ(program.stderr_text(), "done\n");
}

TEST(Program, StillRunningAtTheTimeoutThenTerminated) {
    test::Program program(shell("exec sleep 60"));
    EXPECT_EQ(program.wait_exit(50ms), std::nullopt);
    EXPECT_TRUE(program.running());
    EXPECT_EQ(program.terminate(), 128 + SIGTERM);
    EXPECT_FALSE(program.running());
    EXPECT_EQ(program.wait_exit(0ms), 128 + SIGTERM);
}

TEST(Program, AChildIgnoringSigtermIsKilled) {
    test::Program program(shell("trap '' TERM; echo ready; while :; do sleep 1; done"));
    ASSERT_TRUE(test::wait_until([&] { return program.stdout_text() == "ready\n"; }, 60s));
    EXPECT_EQ(program.terminate(200ms), 128 + SIGKILL);
}

TEST(Program, TheDestructorEndsARunningChild) {
    pid_t pid;
    {
        test::Program program(shell("exec sleep 60"));
        pid = program.pid();
        ASSERT_GT(pid, 0);
    }
    // Ended and reaped: no such process, not even a zombie.
    errno = 0;
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(Program, AnExecutableThatCannotRunThrows) {
    for (const char* executable : {"/nonexistent/telvara-none", "telvara-no-such-command", "/etc/passwd"}) {
        SCOPED_TRACE(executable);
        test::ProgramOptions options;
        options.executable = executable;
        try {
            test::Program program(options);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(executable), std::string::npos) << e.what();
        }
    }
}

TEST(TempDir, FoldersAreFreshPrivateAndRemoved) {
    std::string paths[2];
    {
        test::TempDir a, b;
        paths[0] = a.path();
        paths[1] = b.path();
        EXPECT_NE(paths[0], paths[1]);
        std::filesystem::create_directories(a.file("x/y"));
        test::write_file(a.file("x/y/z.txt"), "content");
        EXPECT_EQ(test::read_file(a.file("x/y/z.txt")), "content");
        const test::TempDir inner(a.path());  // under a folder of the caller's
        EXPECT_EQ(inner.path().rfind(a.path() + "/telvara-test-", 0), 0u) << inner.path();
        for (const std::string& path : paths) {
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u) << path;
        }
    }
    for (const std::string& path : paths) EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

// Pictures.

bool have_convert() {
    test::ProgramOptions options;
    options.executable = "convert";
    options.args = {"-version"};
    try {
        test::Program program(options);
        return program.wait_exit(60s) == 0;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// ImageMagick's reading of a picture file, as a PPM.
test::Image convert_to_image(const std::string& path, const test::TempDir& dir) {
    test::ProgramOptions options;
    options.executable = "convert";
    options.args = {path, "-depth", "8", "ppm:" + dir.file("reference.ppm")};
    test::Program program(options);
    EXPECT_EQ(program.wait_exit(60s), 0) << program.stderr_text();
    return test::load_ppm(dir.file("reference.ppm"));
}

TEST(Jpeg, DecodesLikeImageMagick) {
    if (!have_convert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    struct Case {
        const char* name;
        assets::Blob bytes;
        int width, height;
    };
    const Case cases[] = {
        {"help_picture (progressive)", assets::help_picture(), 650, 286},
        {"foto_orta_mesaj", assets::foto_orta_mesaj(), 610, 80},
        {"icon", assets::icon(), 48, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Image image = test::decode_jpeg_blob(c.bytes);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        ASSERT_EQ(image.rgb.size(), size_t(c.width) * size_t(c.height) * 3);

        test::TempDir dir;
        test::write_file(dir.file("picture.jpg"), std::string(c.bytes.begin(), c.bytes.end()));
        const test::Image reference = convert_to_image(dir.file("picture.jpg"), dir);
        ASSERT_EQ(reference.width, c.width);
        ASSERT_EQ(reference.height, c.height);
        // Two decoders may round the colour conversion differently, by a step or two.
        int worst = 0;
        for (size_t i = 0; i < image.rgb.size(); ++i) worst = std::max(worst, std::abs(image.rgb[i] - reference.rgb[i]));
        EXPECT_LE(worst, 3);
        EXPECT_EQ(test::decode_jpeg_file(dir.file("picture.jpg")).rgb, image.rgb);
    }
}

TEST(Jpeg, DamagedOrMissingInputThrows) {
    const auto good = assets::icon();
    const std::vector<unsigned char> not_jpeg = {'P', '6', '\n', '1', ' ', '1', '\n'};
    const std::vector<unsigned char> header_only(good.begin(), good.begin() + 20);
    const std::vector<unsigned char> cut_in_half(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    EXPECT_THROW(test::decode_jpeg_blob(not_jpeg), std::runtime_error);
    EXPECT_THROW(test::decode_jpeg_blob(header_only), std::runtime_error);
    EXPECT_THROW(test::decode_jpeg_blob(cut_in_half), std::runtime_error);
    EXPECT_THROW(test::decode_jpeg_blob({}), std::runtime_error);
    EXPECT_THROW(test::decode_jpeg_file("/nonexistent/picture.jpg"), std::runtime_error);
}

TEST(Png, WrittenAndReadBackUnchanged) {
    if (!have_convert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    test::Image image;
    image.width = 7;
    image.height = 3;
    for (int i = 0; i < image.width * image.height; ++i)
        image.rgb.insert(image.rgb.end(), {uint8_t(i * 12), uint8_t(255 - i), uint8_t(i % 2 ? 255 : 0)});
    test::TempDir dir;
    const std::string written = test::save_png(image, dir.file("shot.png"));
    ASSERT_EQ(written, dir.file("shot.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("shot.ppm")));  // the intermediate file is gone
    EXPECT_EQ(test::read_file(written).substr(0, 8), "\x89PNG\r\n\x1a\n");
    const test::Image back = convert_to_image(written, dir);
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_EQ(back.rgb, image.rgb);
    EXPECT_EQ(back.at(6, 2), (std::array<uint8_t, 3>{240, 235, 0}));
    EXPECT_EQ(back.crop(5, 1, 10, 10).width, 2);
}

}  // namespace
