// File operations on system paths under a temporary C: root: the path mapping, the error
// numbers of Kill, RmDir, MkDir, FileCopy and the binary reader, and the guarantee that a
// symbolic link planted below the root is never followed, so nothing outside it is written,
// read or deleted, nor a FIFO ever waited on. The removal of leftovers in a private root, the
// lock on drive C: against other copies, and the choice of the root itself are tested with
// planted folders, links, FIFOs and modes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "support/expect_error.h"
#include "support/files.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// A step that must fail with a run-time error of this number.
struct ErrorCase {
    const char* what;
    int number;
    std::function<void()> step;
};

using test::expect_error;
using test::listing;

unsigned mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(HostPath, MapsDriveCToTheRootAndBackslashesToSlashes) {
    test::TempCRoot root;
    const std::string r = root.path();
    struct Case { const char* system; std::string host; };
    const Case cases[] = {
        {"C:\\a\\b.bmp", r + "/a/b.bmp"}, {"c:\\a", r + "/a"}, {"C:/a/b", r + "/a/b"},
        {"c:/a\\b", r + "/a/b"}, {"C:\\", r}, {"C:", r}, {"C:\\a\\\\b\\", r + "/a/b"},
        {"C:\\.\\a", r + "/a"}, {"C:\\a\\..\\b", r + "/b"},
        // ".." stops at the root, as it does on a drive: no way out of the private folder.
        {"C:\\..\\..\\etc\\passwd", r + "/etc/passwd"},
        {"D:\\x\\y", "D:/x/y"}, {"\\usr\\lib", "/usr/lib"}, {"/usr/bin/x", "/usr/bin/x"},
        {"rel\\x", "rel/x"}, {"C:x", "C:x"}, {"xC:\\a", "xC:/a"},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::files::host_path(c.system), c.host) << c.system;
}

TEST(Files, KillRmDirMkDirSucceedAndFailWithTheirNumbers) {
    test::TempCRoot root;
    test::TempDir outside;
    test::write_file(root / "file", "x");
    fs::create_directory(root / "full");
    test::write_file(root / "full/inner", "x");
    test::write_file(outside / "target", "outside");
    fs::create_symlink(outside / "target", root / "link");
    fs::create_directory(outside / "dir");
    fs::create_symlink(outside / "dir", root / "dirlink");

    rt::files::mkdir("C:\\made");
    EXPECT_TRUE(fs::is_directory(root / "made"));
    EXPECT_EQ(mode_of(root / "made"), 0700u);
    rt::files::mkdir("C:\\made\\deeper\\");
    EXPECT_TRUE(fs::is_directory(root / "made/deeper"));
    rt::files::rmdir("C:\\made\\deeper");
    rt::files::rmdir("c:/made");
    EXPECT_FALSE(fs::exists(root / "made"));
    rt::files::kill("C:\\file");
    EXPECT_FALSE(fs::exists(root / "file"));
    rt::files::kill("C:\\link");  // the link goes, its target stays
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link")));
    EXPECT_EQ(test::read_file(outside / "target"), "outside");

    const ErrorCase cases[] = {
        {"Kill a missing file", 53, [] { rt::files::kill("C:\\file"); }},
        {"Kill in a missing folder", 53, [] { rt::files::kill("C:\\nowhere\\file"); }},
        {"Kill a folder", 75, [] { rt::files::kill("C:\\full"); }},
        {"Kill the root", 75, [] { rt::files::kill("C:\\"); }},
        {"RmDir a missing folder", 75, [] { rt::files::rmdir("C:\\nowhere"); }},
        {"RmDir a folder that is not empty", 75, [] { rt::files::rmdir("C:\\full"); }},
        {"RmDir a file", 75, [] { rt::files::rmdir("C:\\full\\inner"); }},
        {"RmDir a link to a folder", 75, [] { rt::files::rmdir("C:\\dirlink"); }},
        {"MkDir an existing folder", 75, [] { rt::files::mkdir("C:\\full"); }},
        {"MkDir over a link", 75, [] { rt::files::mkdir("C:\\dirlink"); }},
        {"MkDir in a missing folder", 75, [] { rt::files::mkdir("C:\\nowhere\\new"); }},
    };
    for (const ErrorCase& c : cases) expect_error(c.number, c.step, c.what);
    EXPECT_TRUE(fs::exists(root / "full/inner"));
    EXPECT_TRUE(fs::is_directory(outside / "dir"));
}

TEST(Files, CreateExclusiveRefusesExistingNamesAndLinks) {
    test::TempCRoot root;
    test::TempDir outside;
    int fd = rt::files::create_exclusive("C:\\new.bin");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "data", 4), 4);
    ::close(fd);
    EXPECT_EQ(test::read_file(root / "new.bin"), "data");
    EXPECT_EQ(mode_of(root / "new.bin"), 0600u);

    test::write_file(outside / "victim", "outside");
    fs::create_symlink(outside / "victim", root / "to_victim");
    fs::create_symlink(outside / "created", root / "dangling");
    const auto before = listing(outside.path());
    expect_error(75, [] { rt::files::create_exclusive("C:\\new.bin"); }, "existing file");
    expect_error(75, [] { rt::files::create_exclusive("C:\\to_victim"); }, "link to a file");
    expect_error(75, [] { rt::files::create_exclusive("C:\\dangling"); }, "link to nothing");
    expect_error(76, [] { rt::files::create_exclusive("C:\\nowhere\\x"); }, "missing folder");
    EXPECT_EQ(test::read_file(root / "new.bin"), "data");
    EXPECT_EQ(listing(outside.path()), before);
}

TEST(Files, ALinkedFolderBelowTheRootIsNeverEntered) {
    test::TempCRoot root;
    test::TempDir outside;
    test::write_file(outside / "victim", "outside");
    fs::create_directory(outside / "empty");
    fs::create_directory(root / "real");
    fs::create_symlink(outside.path(), root / "real/linked");
    test::write_file(root / "source", "source");
    const auto before = listing(outside.path());

    const ErrorCase cases[] = {
        {"create_exclusive", 76, [] { ::close(rt::files::create_exclusive("C:\\real\\linked\\new")); }},
        {"Kill", 53, [] { rt::files::kill("C:\\real\\linked\\victim"); }},
        {"MkDir", 75, [] { rt::files::mkdir("C:\\real\\linked\\new"); }},
        {"RmDir", 75, [] { rt::files::rmdir("C:\\real\\linked\\empty"); }},
        {"read", 53, [] { rt::files::BinaryReader reader("C:\\real\\linked\\victim"); }},
        {"FileCopy into", 75, [] { rt::files::copy_file("C:\\source", "C:\\real\\linked\\victim"); }},
        {"FileCopy from", 53, [] { rt::files::copy_file("C:\\real\\linked\\victim", "C:\\copy"); }},
        {"Kill climbing out with ..", 53, [&] {
             rt::files::kill("C:\\..\\" + fs::path(outside.path()).filename().string() + "\\victim");
         }},
        {"a link at the root's first level", 76, [&] {
             fs::create_symlink(outside.path(), root / "top");
             ::close(rt::files::create_exclusive("C:\\top\\new"));
         }},
    };
    for (const ErrorCase& c : cases) expect_error(c.number, c.step, c.what);
    EXPECT_EQ(listing(outside.path()), before);
    EXPECT_FALSE(fs::exists(root / "copy"));
}

TEST(Files, BinaryReaderReadsShortAtTheEnd) {
    test::TempCRoot root;
    test::write_file(root / "ten", "0123456789");
    rt::files::BinaryReader reader("C:\\ten");
    EXPECT_EQ(reader.size(), 10u);
    char head[4];
    EXPECT_EQ(reader.read(head, 4), 4u);
    EXPECT_EQ(std::string(head, 4), "0123");
    EXPECT_EQ(reader.position(), 4u);
    char rest[10];
    std::memset(rest, '#', sizeof rest);
    EXPECT_EQ(reader.read(rest, 10), 6u);
    EXPECT_EQ(std::string(rest, 10), "456789####");  // the part beyond the end is left alone
    EXPECT_EQ(reader.position(), 10u);
    EXPECT_EQ(reader.read(rest, 10), 0u);
    reader.close();

    test::TempDir outside;
    test::write_file(outside / "secret", "secret");
    fs::create_symlink(outside / "secret", root / "link");
    fs::create_directory(root / "folder");
    expect_error(53, [] { rt::files::BinaryReader r("C:\\missing"); }, "missing file");
    expect_error(53, [] { rt::files::BinaryReader r("C:\\nowhere\\file"); }, "missing folder");
    expect_error(75, [] { rt::files::BinaryReader r("C:\\link"); }, "link");
    expect_error(75, [] { rt::files::BinaryReader r("C:\\folder"); }, "folder");
}

// Runs a step in a child process, so that a step that blocks fails the test instead of
// hanging it: the number of the runtime error the step ended with, 0 when none; nullopt when
// it had not ended after a long while.
std::optional<int> error_number_in_child(const std::function<void()>& step) {
    test::ChildCall child([&] {
        try {
            step();
        } catch (const rt::RuntimeError& e) {
            return e.number();
        } catch (...) {
            return 255;
        }
        return 0;
    });
    return child.answer(30s);
}

TEST(Files, AFifoIsRefusedAtOnceNeverWaitedOn) {
    test::TempCRoot root;
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    struct Case { const char* what; std::function<void()> step; };
    const Case cases[] = {
        {"read", [] { rt::files::BinaryReader reader("C:\\fifo"); }},
        {"FileCopy from", [] { rt::files::copy_file("C:\\fifo", "C:\\copy"); }},
    };
    for (const Case& c : cases) EXPECT_EQ(error_number_in_child(c.step), 75) << c.what << " (nullopt: it blocked)";
    EXPECT_FALSE(fs::exists(root / "copy"));
}

TEST(Files, RemoveLeftoverTakesWhatIsNoFolderOutOfAPrivateRootOnly) {
    test::TempCRoot root;  // the user's own, mode 0700
    test::TempDir outside;
    test::write_file(outside / "target", "outside");
    fs::create_directory(outside / "folder");
    test::write_file(outside / "folder/inside", "also outside");
    const auto outside_before = listing(outside.path());

    struct Leftover { const char* what; std::function<void(const std::string&)> make; };
    const Leftover leftovers[] = {
        {"file", [](const std::string& at) { test::write_file(at, "x"); }},
        {"link to a file", [&](const std::string& at) { fs::create_symlink(outside / "target", at); }},
        {"link to a folder", [&](const std::string& at) { fs::create_directory_symlink(outside / "folder", at); }},
        {"dangling link", [&](const std::string& at) { fs::create_symlink(outside / "nothing", at); }},
        {"FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    };
    for (const Leftover& l : leftovers) {
        SCOPED_TRACE(l.what);
        l.make(root / "TelvaraPanorama");
        EXPECT_NO_THROW(rt::files::remove_leftover("C:\\TelvaraPanorama"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "TelvaraPanorama")));
    }
    EXPECT_EQ(listing(outside.path()), outside_before);

    fs::create_directories(root / "full/inner");
    fs::create_directory(root / "empty");
    test::write_file(root / "full/file", "x");
    const ErrorCase kept[] = {
        {"a folder with files", 75, [] { rt::files::remove_leftover("C:\\full"); }},
        {"an empty folder", 75, [] { rt::files::remove_leftover("C:\\empty"); }},
        {"nothing at the name", 53, [] { rt::files::remove_leftover("C:\\missing"); }},
        {"in a missing folder", 53, [] { rt::files::remove_leftover("C:\\nowhere\\x"); }},
        {"off drive C:", 75, [&] { rt::files::remove_leftover(outside / "target"); }},
    };
    for (const ErrorCase& c : kept) expect_error(c.number, c.step, c.what);
    EXPECT_TRUE(fs::exists(root / "full/file"));
    EXPECT_TRUE(fs::is_directory(root / "empty"));
    EXPECT_EQ(listing(outside.path()), outside_before);

    // In a root that others may enter or write, the entry may be theirs.
    test::write_file(root / "TelvaraPanorama", "someone's");
    for (mode_t mode : {0755, 0770, 0701}) {
        ASSERT_EQ(::chmod(root.path().c_str(), mode), 0);
        expect_error(75, [] { rt::files::remove_leftover("C:\\TelvaraPanorama"); }, "root mode " + std::to_string(mode));
        EXPECT_TRUE(fs::exists(root / "TelvaraPanorama"));
    }
    ASSERT_EQ(::chmod(root.path().c_str(), 0700), 0);
}

// Another copy of the program, as it holds drive C: for its round trip: the lock on the root
// folder's own handle.
class OtherCopy {
public:
    explicit OtherCopy(const std::string& root) : fd_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OtherCopy() { ::close(fd_); }
    OtherCopy(const OtherCopy&) = delete;
    OtherCopy& operator=(const OtherCopy&) = delete;
    bool take() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

private:
    int fd_;
};

TEST(LockedCRoot, HoldsDriveCAgainstOtherCopiesWhileItLivesAndLeavesNothingBehind) {
    test::TempCRoot root;
    {
        const rt::files::LockedCRoot drive_c(1s);
        ASSERT_TRUE(drive_c.held());
        OtherCopy other(root.path());
        EXPECT_FALSE(other.take()) << "another copy took drive C: meanwhile";
        rt::files::mkdir("C:\\made");
        EXPECT_TRUE(fs::is_directory(root / "made"));
        {
            const rt::files::LockedCRoot inner(0ms);
            EXPECT_TRUE(inner.held()) << "within the first, the second has what the first holds";
        }
        EXPECT_FALSE(other.take()) << "the inner one let the outer's lock go";
    }
    OtherCopy after(root.path());
    EXPECT_TRUE(after.take()) << "the lock outlived its holder";
    EXPECT_EQ(listing(root.path()), std::set<std::string>{root / "made"});
}

TEST(LockedCRoot, WithoutTheLockDriveCIsAsGoodAsMissing) {
    test::TempCRoot root;
    fs::create_directory(root / "folder");
    test::write_file(root / "folder/file", "kept");
    test::write_file(root / "leftover", "kept");
    const auto before = listing(root.path());
    {
        OtherCopy other(root.path());
        ASSERT_TRUE(other.take());
        const rt::files::LockedCRoot drive_c(200ms);
        EXPECT_FALSE(drive_c.held());
        struct Case { const char* what; std::function<void()> step; };
        const Case cases[] = {
            {"Kill", [] { rt::files::kill("C:\\folder\\file"); }},
            {"remove_leftover", [] { rt::files::remove_leftover("C:\\leftover"); }},
            {"RmDir", [] { rt::files::rmdir("C:\\folder"); }},
            {"MkDir", [] { rt::files::mkdir("C:\\new"); }},
            {"create_exclusive", [] { ::close(rt::files::create_exclusive("C:\\folder\\new")); }},
            {"read", [] { rt::files::BinaryReader reader("C:\\folder\\file"); }},
        };
        for (const Case& c : cases) expect_error(76, c.step, c.what);
        EXPECT_EQ(listing(root.path()), before);
    }
    // Once the other copy is done, the drive is there again.
    const rt::files::LockedCRoot drive_c(200ms);
    EXPECT_TRUE(drive_c.held());
    rt::files::kill("C:\\leftover");
    EXPECT_FALSE(fs::exists(root / "leftover"));
}

TEST(LockedCRoot, AFolderMadeWhileItLivesIsEnteredThroughItsHandleNeverByItsName) {
    test::TempCRoot root;
    const rt::files::LockedCRoot drive_c(1s);
    ASSERT_TRUE(drive_c.held());
    rt::files::mkdir("C:\\made");
    // Another folder is put in its place under its name.
    fs::rename(root / "made", root / "moved");
    fs::create_directory(root / "made");

    const int fd = rt::files::create_exclusive("C:\\made\\file.bmp");
    ASSERT_TRUE(rt::files::write_all(fd, "data", 4));
    ::close(fd);
    EXPECT_EQ(test::read_file(root / "moved/file.bmp"), "data");
    {
        rt::files::BinaryReader reader("c:/made/file.bmp");
        EXPECT_EQ(reader.size(), 4u);
    }
    rt::files::kill("C:\\made\\file.bmp");
    EXPECT_FALSE(fs::exists(root / "moved/file.bmp"));
    EXPECT_TRUE(fs::is_empty(root / "made"));
}

TEST(Files, CopyFileReplacesTheTargetWhole) {
    test::TempDir host;  // the self-install copy works on host paths
    test::write_file(host / "program.exe", "new program");
    ::chmod((host / "program.exe").c_str(), 0700);
    test::write_file(host / "notes.txt", "notes");
    ::chmod((host / "notes.txt").c_str(), 0640);
    fs::create_directory(host / "system");
    test::write_file(host / "system/program.scr", "old program, longer than the new one");
    ::chmod((host / "system/program.scr").c_str(), 0600);

    rt::files::copy_file(host / "program.exe", host / "system/program.scr");
    EXPECT_EQ(test::read_file(host / "system/program.scr"), "new program");
    EXPECT_EQ(mode_of(host / "system/program.scr"), 0755u);
    rt::files::copy_file(host / "notes.txt", host / "system/notes.txt");
    EXPECT_EQ(test::read_file(host / "system/notes.txt"), "notes");
    EXPECT_EQ(mode_of(host / "system/notes.txt"), 0640u);

    // A link at the target is replaced by the copy; what it pointed at is untouched.
    test::write_file(host / "elsewhere", "elsewhere");
    fs::create_symlink(host / "elsewhere", host / "system/linked.scr");
    rt::files::copy_file(host / "program.exe", host / "system/linked.scr");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(host / "system/linked.scr")));
    EXPECT_EQ(test::read_file(host / "system/linked.scr"), "new program");
    EXPECT_EQ(test::read_file(host / "elsewhere"), "elsewhere");

    fs::create_symlink(host / "program.exe", host / "program-link.exe");
    fs::create_directory(host / "system/folder.scr");
    expect_error(53, [&] { rt::files::copy_file(host / "missing.exe", host / "system/x.scr"); }, "missing source");
    expect_error(53, [&] { rt::files::copy_file(host / "nowhere/p.exe", host / "system/x.scr"); }, "missing source folder");
    expect_error(75, [&] { rt::files::copy_file(host / "program-link.exe", host / "system/x.scr"); }, "source is a link");
    expect_error(75, [&] { rt::files::copy_file(host / "system", host / "system/x.scr"); }, "source is a folder");
    expect_error(75, [&] { rt::files::copy_file(host / "program.exe", host / "nowhere/x.scr"); }, "missing target folder");
    expect_error(75, [&] { rt::files::copy_file(host / "program.exe", host / "system/folder.scr"); }, "target is a folder");

    // No temporary copy is left behind, after success or failure.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(host / "system")) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"folder.scr", "linked.scr", "notes.txt", "program.scr"}));
}

TEST(Files, CopyFileWorksWithSystemPathsUnderTheRoot) {
    test::TempCRoot root;
    fs::create_directory(root / "a");
    test::write_file(root / "a/from", "content");
    rt::files::copy_file("C:\\a\\from", "C:\\a\\to");
    EXPECT_EQ(test::read_file(root / "a/to"), "content");
}

// The choice of the root, without $TELVARA_C_ROOT.
class CRoot : public ::testing::Test {
protected:
    test::TempDir temporary;
    test::ScopedEnv no_override{"TELVARA_C_ROOT", nullptr};
    test::ScopedEnv no_runtime{"XDG_RUNTIME_DIR", nullptr};
    test::ScopedEnv tmpdir{"TMPDIR", temporary.path().c_str()};
    const std::string fallback = temporary / ("telvara-" + std::to_string(::geteuid()));
};

TEST_F(CRoot, OverrideMustBeAnExistingFolder) {
    {
        test::ScopedEnv root("TELVARA_C_ROOT", temporary.path().c_str());
        EXPECT_EQ(rt::files::c_root(), temporary.path());
    }
    test::ScopedEnv root("TELVARA_C_ROOT", (temporary / "missing").c_str());
    expect_error(76, [] { rt::files::c_root(); }, "missing override");
}

TEST_F(CRoot, FallbackFolderIsMadePrivateAndReused) {
    EXPECT_EQ(rt::files::c_root(), fallback);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(fallback)));
    EXPECT_EQ(mode_of(fallback), 0700u);
    test::write_file(fallback + "/kept", "x");
    EXPECT_EQ(rt::files::c_root(), fallback);
    EXPECT_TRUE(fs::exists(fallback + "/kept"));
    EXPECT_EQ(rt::files::host_path("C:\\kept"), fallback + "/kept");
}

TEST_F(CRoot, FallbackThatIsNotOurPrivateFolderIsRefused) {
    test::TempDir elsewhere;
    fs::create_symlink(elsewhere.path(), fallback);
    expect_error(76, [] { rt::files::c_root(); }, "link in place of the folder");
    expect_error(76, [] { rt::files::mkdir("C:\\scratch"); }, "MkDir through the refused root");
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    fs::remove(fallback);

    test::write_file(fallback, "a file");
    expect_error(76, [] { rt::files::c_root(); }, "file in place of the folder");
    fs::remove(fallback);

    fs::create_directory(fallback);
    ::chmod(fallback.c_str(), 0750);
    expect_error(76, [] { rt::files::c_root(); }, "folder open to the group");
    ::chmod(fallback.c_str(), 0707);
    expect_error(76, [] { rt::files::c_root(); }, "folder open to others");
    ::chmod(fallback.c_str(), 0700);
    EXPECT_EQ(rt::files::c_root(), fallback);

    // Only root can hand a folder to someone else; elsewhere this part proves nothing.
    if (::chown(fallback.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) == 0)
        expect_error(76, [] { rt::files::c_root(); }, "folder owned by someone else");
}

TEST_F(CRoot, RuntimeFolderThatOthersMayEnterIsNotTaken) {
    test::TempDir runtime;
    test::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
    for (mode_t mode : {0777, 0755, 0750, 0711, 0707, 0701}) {
        ASSERT_EQ(::chmod(runtime.path().c_str(), mode), 0);
        EXPECT_EQ(rt::files::c_root(), fallback) << "mode " << std::oct << mode;
    }
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0700), 0);
    EXPECT_EQ(rt::files::c_root(), runtime.path());
}

TEST_F(CRoot, RuntimeFolderIsUsedWhenItIsOurs) {
    test::TempDir runtime;
    {
        test::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
        EXPECT_EQ(rt::files::c_root(), runtime.path());
    }
    fs::create_symlink(runtime.path(), temporary / "runtime-link");
    {
        test::ScopedEnv xdg("XDG_RUNTIME_DIR", (temporary / "runtime-link").c_str());
        EXPECT_EQ(rt::files::c_root(), fallback);
    }
    {
        test::ScopedEnv xdg("XDG_RUNTIME_DIR", (temporary / "missing").c_str());
        EXPECT_EQ(rt::files::c_root(), fallback);
    }
    if (::chown(runtime.path().c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) == 0) {
        test::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
        EXPECT_EQ(rt::files::c_root(), fallback);
    }
}

}  // namespace
