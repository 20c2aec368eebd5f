// The password store: what reaches the registry file when a password is set or cleared, and
// checking a password against it.
#include "platform/password.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/config_home.h"

namespace {

using rt::password::State;

class PasswordStore : public test::ConfigHomeTest {};

TEST_F(PasswordStore, StoresOnlyASaltedArgon2idHash) {
    ASSERT_EQ(rt::password::store("Gizli Şifre 42"), ERROR_SUCCESS);
    std::string first = read_registry();
    EXPECT_NE(first.find("\"ScreenSavePasswordHash\"=\"$argon2id$"), std::string::npos) << first;
    EXPECT_NE(first.find("\"ScreenSaveUsePassword\"=dword:00000001\n"), std::string::npos) << first;
    EXPECT_EQ(first.find("Gizli"), std::string::npos) << "the password itself is never written";
    EXPECT_EQ(rt::password::state(), State::on);
    EXPECT_TRUE(rt::password::matches("Gizli Şifre 42"));
    for (const char* wrong : {"gizli şifre 42", "Gizli Şifre 4", "Gizli Şifre 42 ", ""})
        EXPECT_FALSE(rt::password::matches(wrong)) << wrong;

    ASSERT_EQ(rt::password::store("Gizli Şifre 42"), ERROR_SUCCESS);
    EXPECT_NE(read_registry(), first) << "each hash has its own salt";
}

TEST_F(PasswordStore, EmptyPasswordSwitchesOffAndKeepsTheRest) {
    write_registry("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"w.bmp\"\n");
    ASSERT_EQ(rt::password::store("abc"), ERROR_SUCCESS);
    ASSERT_EQ(rt::password::store(""), ERROR_SUCCESS);
    EXPECT_EQ(read_registry(),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"w.bmp\"\n"
              "\"ScreenSaveUsePassword\"=dword:00000000\n");
    EXPECT_EQ(rt::password::state(), State::off);
    EXPECT_FALSE(rt::password::matches("abc"));
    EXPECT_FALSE(rt::password::matches(""));
}

TEST_F(PasswordStore, StateOfWhatTheFileHolds) {
    struct Row {
        const char* what;
        std::string desktop_lines;  // empty: no registry file
        State state;
    };
    const Row rows[] = {
        {"no file", "", State::off},
        {"switched off with a hash", "\"ScreenSaveUsePassword\"=dword:00000000\n\"ScreenSavePasswordHash\"=\"$argon2id$x\"\n",
         State::off},
        {"switched on as text", "\"ScreenSaveUsePassword\"=\"1\"\n\"ScreenSavePasswordHash\"=\"$argon2id$x\"\n", State::on},
        {"switched on without a hash", "\"ScreenSaveUsePassword\"=dword:00000001\n", State::unknown},
        {"a damaged file", "\"ScreenSaveUsePassword\"=dword:0000", State::unknown},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove(registry_file());
        if (!row.desktop_lines.empty())
            write_registry("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n" + row.desktop_lines);
        EXPECT_EQ(rt::password::state(), row.state);
    }
}

TEST_F(PasswordStore, DamagedFileIsLeftAsItWas) {
    const std::string damaged = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"w.b";
    write_registry(damaged);
    EXPECT_EQ(rt::password::store("abc"), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(rt::password::store(""), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(read_registry(), damaged);
    EXPECT_FALSE(rt::password::matches("abc"));
}

}  // namespace
