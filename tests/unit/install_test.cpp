// Installing the program as a screen saver into a temporary system folder, and the system
// folder query itself.
#include "viewer/install.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/system_dir.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

using test::read_file;
using test::ScopedEnv;
using test::write_file;

class Scratch : public ::testing::Test {
protected:
    test::TempDir scratch_;
    const fs::path root_{scratch_.path()};
};

using SystemDirectory = Scratch;

TEST_F(SystemDirectory, CreatesItsFolderAndAnswersLikeTheOriginal) {
    std::string folder = (root_ / "a" / "system").string();
    ScopedEnv own("TELVARA_SYSTEM_DIR", (folder + "/").c_str());
    auto length = static_cast<unsigned>(folder.size());

    char small[8];
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(GetSystemDirectoryA(small, sizeof small), length + 1) << "the size needed, zero included";
    EXPECT_EQ(std::string(small, sizeof small), std::string(8, '#')) << "nothing written when it does not fit";

    std::string exact(length + 1, '#');
    EXPECT_EQ(GetSystemDirectoryA(exact.data(), length + 1), length);
    EXPECT_EQ(exact, folder + '\0') << "no closing separator";
    EXPECT_EQ(GetSystemDirectoryA(exact.data(), length), length + 1);

    for (const fs::path& made : {root_ / "a", root_ / "a" / "system"}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
}

TEST_F(SystemDirectory, FollowsTheDataHome) {
    ScopedEnv own("TELVARA_SYSTEM_DIR", nullptr);
    ScopedEnv home("HOME", root_.c_str());
    char buffer[4096];
    {
        ScopedEnv data("XDG_DATA_HOME", (root_ / "data").c_str());
        ASSERT_GT(GetSystemDirectoryA(buffer, sizeof buffer), 0u);
        EXPECT_EQ(std::string(buffer), (root_ / "data" / "telvara" / "system").string());
    }
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ASSERT_GT(GetSystemDirectoryA(buffer, sizeof buffer), 0u);
    EXPECT_EQ(std::string(buffer), (root_ / ".local" / "share" / "telvara" / "system").string());
    EXPECT_TRUE(fs::is_directory(buffer));
}

class Install : public Scratch {
protected:
    void SetUp() override {
        program_ = root_ / "program";
        system_ = root_ / "system";
        fs::create_directories(program_);
        env_.emplace("TELVARA_SYSTEM_DIR", system_.c_str());
    }
    void TearDown() override { env_.reset(); }
    fs::path program_, system_;
    std::optional<ScopedEnv> env_;
};

TEST_F(Install, CopiesTheExeAsScrUnderTheProgramsName) {
    const std::string image = std::string("\x7f" "ELF\0binary\xff", 12);
    write_file(program_ / "panorama.exe", image);
    write_file(program_ / "kopya.exe", image + "2");
    viewer::install_screen_saver(program_.string(), "panorama", GetSystemDirectoryA);
    EXPECT_EQ(read_file(system_ / "panorama.scr"), image);

    // A copy of the program under another name installs itself under that name, and an
    // older copy is replaced.
    write_file(system_ / "kopya.scr", "old");
    viewer::install_screen_saver(program_.string(), "kopya", GetSystemDirectoryA);
    EXPECT_EQ(read_file(system_ / "kopya.scr"), image + "2");
}

TEST_F(Install, WithoutTheExeBesideItTheCopyFails) {
    // Running from the installed copy: only "<name>.scr" is there, and the ".exe" is sought.
    write_file(program_ / "panorama.scr", "image");
    try {
        viewer::install_screen_saver(program_.string(), "panorama", GetSystemDirectoryA);
        FAIL() << "no error";
    } catch (const rt::RuntimeError& error) {
        EXPECT_EQ(error.number(), 53);
    }
    EXPECT_FALSE(fs::exists(system_ / "panorama.scr"));
}

TEST_F(Install, TheRunningProgramSeeksItsExe) {
    // This test program has no "<name>.exe" beside it, as a program run from its ".scr" copy.
    ASSERT_FALSE(fs::exists(fs::read_symlink("/proc/self/exe").string() + ".exe"));
    try {
        viewer::ekran_koruyucu_yap();
        FAIL() << "no error";
    } catch (const rt::RuntimeError& error) {
        EXPECT_EQ(error.number(), 53);
    }
    EXPECT_TRUE(fs::is_empty(system_)) << "the system folder is made, nothing is put into it";
}

TEST_F(Install, NoSystemFolderMeansNoCopy) {
    write_file(program_ / "panorama.exe", "image");
    struct Case {
        const char* what;
        viewer::SystemDirectoryQuery query;
    };
    const Case cases[] = {
        {"no folder (0)", [](char*, unsigned) -> unsigned { return 0; }},
        {"longer than the buffer (146)", [](char*, unsigned) -> unsigned { return 146; }},
        {"far longer (4096)", [](char*, unsigned) -> unsigned { return 4096; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(viewer::system_folder(c.query), std::nullopt);
        EXPECT_NO_THROW(viewer::install_screen_saver(program_.string(), "panorama", c.query));
        EXPECT_NO_THROW(viewer::install_screen_saver((root_ / "nowhere").string(), "panorama", c.query))
            << "not even an attempt to copy";
    }
    EXPECT_FALSE(fs::exists(system_));

    // A folder that fills the buffer to the last character is still taken whole.
    auto full = [](char* buffer, unsigned size) -> unsigned {
        std::memset(buffer, 'x', size);
        return size;
    };
    EXPECT_EQ(viewer::system_folder(full), std::string(145, 'x'));
}

}  // namespace
