// The registry file of HKEY_CURRENT_USER: reading it through the query calls, writing it, and
// what a damaged file does. Each test gets its own configuration folder ($XDG_CONFIG_HOME).
#include "platform/registry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/config_home.h"

namespace {

using test::ScopedEnv;

using Kind = rt::registry::Change::Kind;

class RegistryFile : public test::ConfigHomeTest {
protected:
    // Opens Control Panel\Desktop (or the given key) and reads one value.
    struct Query {
        LONG open = -1;
        LONG query = -1;
        DWORD type = 0;
        DWORD size = 0;
        std::string data;
    };
    Query query(const char* value, DWORD room = 255, const char* key = "Control Panel\\Desktop") {
        Query q;
        HKEY handle = 0;
        q.open = RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle);
        if (q.open != ERROR_SUCCESS) return q;
        std::string buffer(room, '#');
        q.size = room;
        q.query = RegQueryValueExA(handle, value, nullptr, &q.type,
                                   reinterpret_cast<unsigned char*>(buffer.data()), &q.size);
        q.data = buffer.substr(0, q.query == ERROR_SUCCESS ? q.size : 0);
        EXPECT_EQ(RegCloseKey(handle), ERROR_SUCCESS);
        return q;
    }
};

TEST_F(RegistryFile, MissingFileIsAnEmptyRegistry) {
    HKEY handle = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &handle),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(handle, 0u);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_READ, &handle), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(handle), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(registry_file())) << "reading must not create the file";
}

TEST_F(RegistryFile, QueriesTextAndDwordValuesCaseInsensitively) {
    write_registry(
        "REGEDIT4\r\n\r\n"
        "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
        "\"ScreenSaveUsePassword\"=dword:0102a0ff\r\n"
        "\"Wallpaper\"=\"C:\\\\Pics\\\\a \\\"b\\\".bmp\"\r\n"
        "@=\"default\"\r\n");
    Query dword = query("screensaveusepassword", 255, "CONTROL PANEL\\desktop");
    ASSERT_EQ(dword.open, ERROR_SUCCESS);
    ASSERT_EQ(dword.query, ERROR_SUCCESS);
    EXPECT_EQ(dword.type, REG_DWORD);
    EXPECT_EQ(dword.data, std::string("\xff\xa0\x02\x01", 4)) << "least significant byte first";

    Query text = query("Wallpaper");
    ASSERT_EQ(text.query, ERROR_SUCCESS);
    EXPECT_EQ(text.type, REG_SZ);
    EXPECT_EQ(text.data, std::string("C:\\Pics\\a \"b\".bmp\0", 18)) << "size counts the zero";

    Query fallback = query(nullptr);
    EXPECT_EQ(fallback.data, std::string("default\0", 8));
    EXPECT_EQ(query("Missing").query, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(query("x", 255, "Control Panel\\Desktop\\Nothing").open, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryFile, TooSmallBufferGetsMoreDataAndTheNeededSize) {
    write_registry("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"T\"=\"abcd\"\n");
    HKEY handle = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &handle), ERROR_SUCCESS);
    unsigned char buffer[4] = {'#', '#', '#', '#'};
    DWORD size = 4, type = 0;
    EXPECT_EQ(RegQueryValueExA(handle, "T", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "####");
    size = 0;
    EXPECT_EQ(RegQueryValueExA(handle, "T", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 5u);
    DWORD reserved = 0;
    size = 4;
    EXPECT_EQ(RegQueryValueExA(handle, "T", &reserved, nullptr, buffer, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(handle), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(handle), ERROR_INVALID_HANDLE) << "a handle closes once";
}

TEST_F(RegistryFile, EveryOpenReadsTheFileAgain) {
    write_registry("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"V\"=\"old\"\n");
    HKEY before = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &before), ERROR_SUCCESS);
    write_registry("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"V\"=\"new\"\n");
    EXPECT_EQ(query("V").data, std::string("new\0", 4));
    char buffer[16];
    DWORD size = sizeof buffer;
    ASSERT_EQ(RegQueryValueExA(before, "V", nullptr, nullptr, reinterpret_cast<unsigned char*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "old") << "a handle shows the key as it was opened";
    RegCloseKey(before);
}

TEST_F(RegistryFile, OpensBelowAnOpenKeyAndRefusesOtherRoots) {
    write_registry("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"V\"=dword:00000007\n");
    HKEY panel = 0, desktop = 0, other = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel", 0, KEY_READ, &panel), ERROR_SUCCESS)
        << "a key with only sections below it exists";
    ASSERT_EQ(RegOpenKeyExA(panel, "Desktop", 0, KEY_READ, &desktop), ERROR_SUCCESS);
    EXPECT_NE(panel, desktop);
    DWORD size = 4, number = 0;
    EXPECT_EQ(RegQueryValueExA(desktop, "V", nullptr, nullptr, reinterpret_cast<unsigned char*>(&number), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(number, 7u);
    RegCloseKey(desktop);
    RegCloseKey(panel);

    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_DYN_DATA})
        EXPECT_EQ(RegOpenKeyExA(root, "Control Panel\\Desktop", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(HKEY_DYN_DATA + 1, "Control Panel\\Desktop", 0, KEY_READ, &other), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\\\Desktop", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_SET_VALUE, &other), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(other, "V", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    RegCloseKey(other);
}

TEST_F(RegistryFile, WriterCreatesAPrivateFileAndKeepsWhatItHeld) {
    write_registry(
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Keep\"=\"a\\\\b \\\"c\\\"\"\n"
        "\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"w\"\n\"Old\"=dword:00000001\n");
    std::filesystem::remove_all(config_home() + "/telvara");
    EXPECT_EQ(rt::registry::write_values("Control Panel\\Desktop", {}), ERROR_SUCCESS)
        << "a missing file is written anew";

    write_registry(
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Keep\"=\"a\\\\b \\\"c\\\"\"\n"
        "\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"w\"\n\"Old\"=dword:00000001\n");
    ASSERT_EQ(rt::registry::write_values("control panel\\DESKTOP",
                                         {{Kind::set_text, "Hash", "$x\\y\"z", 0},
                                          {Kind::set_dword, "ScreenSaveUsePassword", "", 0xabcdef01u},
                                          {Kind::remove, "old", "", 0}}),
              ERROR_SUCCESS);
    EXPECT_EQ(read_registry(),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Keep\"=\"a\\\\b \\\"c\\\"\"\n"
              "\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"w\"\n"
              "\"Hash\"=\"$x\\\\y\\\"z\"\n\"ScreenSaveUsePassword\"=dword:abcdef01\n");
    EXPECT_EQ(query("hash").data, std::string("$x\\y\"z\0", 7));

    struct stat info {};
    ASSERT_EQ(::stat(registry_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((config_home() + "/telvara").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(config_home() + "/telvara"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"registry.reg"}) << "no temporary file left behind";
}

TEST_F(RegistryFile, WriterRefusesWhatTheFileCannotHold) {
    write_registry("REGEDIT4\n");
    for (const rt::registry::Change& change :
         {rt::registry::Change{Kind::set_text, "N", "two\nlines", 0},
          rt::registry::Change{Kind::set_text, "N\r", "x", 0},
          rt::registry::Change{Kind::set_text, "N", std::string("zero\0byte", 9), 0}})
        EXPECT_EQ(rt::registry::write_values("Control Panel\\Desktop", {change}), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(rt::registry::write_values("Control Panel\\\\Desktop", {}), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(read_registry(), "REGEDIT4\n");
}

// Files that are not what the writer makes: every open fails, no crash, and a write attempt
// leaves them byte for byte as they were.
TEST_F(RegistryFile, DamagedFilesFailAndAreNeverWrittenOver) {
    const std::string good = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
                             "\"ScreenSaveUsePassword\"=dword:00000001\n\"Hash\"=\"$argon2id$v=19\"\n";
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {
        {"cut inside a text", good.substr(0, good.size() - 8)},
        {"cut inside a dword", good.substr(0, good.find("00000001") + 5) + "\n"},
        {"cut inside a section line", good.substr(0, 30)},
        {"cut inside the header", "REGED"},
        {"empty", ""},
        {"binary garbage", garbage},
        {"garbage after a good start", good + garbage},
        {"a zero byte", std::string("REGEDIT4\n\0\n", 11)},
        {"a line of 100 000 characters",
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Long\"=\"" + std::string(100000, 'a') + "\"\n"},
        {"an unknown line", good + "hello\n"},
        {"a hex value", good + "\"Bin\"=hex:01,02\n"},
        {"a value before any section", "REGEDIT4\n\"A\"=\"b\"\n"},
        {"a section of another root", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n"},
        {"a key deletion", "REGEDIT4\n\n[-HKEY_CURRENT_USER\\Control Panel]\n"},
        {"an unknown escape", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"A\"=\"\\n\"\n"},
        {"another header", "Windows Registry Editor Version 5.00\n"},
        {"over a mebibyte", "REGEDIT4\n" + std::string(1100000, '\n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_registry(c.content);
        HKEY handle = 0;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &handle),
                  ERROR_REGISTRY_CORRUPT);
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_READ, &handle), ERROR_REGISTRY_CORRUPT);
        EXPECT_EQ(rt::registry::write_values("Control Panel\\Desktop",
                                             {{Kind::set_dword, "ScreenSaveUsePassword", "", 0}}),
                  ERROR_REGISTRY_CORRUPT);
        EXPECT_EQ(read_registry(), c.content);
    }
}

TEST_F(RegistryFile, SomethingOtherThanAFileAtItsNameIsUnreadable) {
    std::filesystem::create_directories(registry_file());
    HKEY handle = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_READ, &handle), ERROR_CANTREAD);
    EXPECT_EQ(rt::registry::write_values("A", {}), ERROR_CANTREAD);
    EXPECT_TRUE(std::filesystem::is_directory(registry_file()));
}

TEST(RegistryPath, FollowsTheConfigurationHome) {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(rt::registry::file_path(), "/somewhere/config/telvara/registry.reg");
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(rt::registry::file_path(), "/home/someone/.config/telvara/registry.reg");
    ScopedEnv unset("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(rt::registry::file_path(), "/home/someone/.config/telvara/registry.reg");
}

}  // namespace
