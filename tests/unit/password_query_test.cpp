// read_registry_value and saver_password_in_use against real registry files, with the
// registry calls they make recorded.
#include "shell/password.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/config_home.h"

namespace {

std::vector<std::string> calls;
void record(const char* call) { calls.emplace_back(call); }

const std::string desktop = "Control Panel\\Desktop";
const std::string use_password = "ScreenSaveUsePassword";
const std::vector<std::string> open_only = {"RegOpenKeyExA"};
const std::vector<std::string> open_query_close = {"RegOpenKeyExA", "RegQueryValueExA", "RegCloseKey"};

class PasswordQuery : public test::ConfigHomeTest {
protected:
    void SetUp() override {
        test::ConfigHomeTest::SetUp();
        calls.clear();
        rt::registry::set_call_observer(record);
    }
    void TearDown() override {
        rt::registry::set_call_observer(nullptr);
        test::ConfigHomeTest::TearDown();
    }
    void write_desktop(const std::string& lines) {
        write_registry("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n" + lines);
    }
};

TEST_F(PasswordQuery, RootsOutsideThePredefinedOnesMakeNoRegistryCall) {
    write_registry("not a registry file");
    const std::int32_t roots[] = {static_cast<std::int32_t>(HKEY_DYN_DATA + 1), 1, 0, -1, INT_MAX,
                                  static_cast<std::int32_t>(0x80000100u)};
    for (std::int32_t root : roots) {
        SCOPED_TRACE(root);
        calls.clear();
        EXPECT_EQ(EkranKoruYordam::read_registry_value(root, desktop, use_password), "");
        EXPECT_TRUE(calls.empty());
    }
    for (HKEY predefined : {HKEY_CLASSES_ROOT, HKEY_DYN_DATA}) {
        calls.clear();
        EXPECT_EQ(EkranKoruYordam::read_registry_value(static_cast<std::int32_t>(predefined), desktop, use_password), "");
        EXPECT_EQ(calls, open_only) << "the bounds themselves are accepted";
    }
}

// One value of "ScreenSaveUsePassword" per row: what read_registry_value gives and what
// saver_password_in_use answers, and the calls made.
TEST_F(PasswordQuery, ValuesAsTextAndAsTheSwitch) {
    struct Row {
        const char* what;
        std::string file_lines;  // the value lines of the Desktop key
        std::string text;
        std::int16_t in_use;
    };
    const Row rows[] = {
        {"no such value", "\"Other\"=\"1\"\n", "", 0},
        {"dword 0", "\"ScreenSaveUsePassword\"=dword:00000000\n", "000", 0},
        {"dword 5", "\"ScreenSaveUsePassword\"=dword:00000005\n", "005", -1},
        {"dword 1000, all its digits", "\"ScreenSaveUsePassword\"=dword:000003e8\n", "1000", -1},
        {"dword 2^24 + 1, exact", "\"ScreenSaveUsePassword\"=dword:01000001\n", "16777217", -1},
        {"dword 2^32 - 1, unsigned", "\"ScreenSaveUsePassword\"=dword:ffffffff\n", "4294967295", -1},
        {"text 1", "\"ScreenSaveUsePassword\"=\"1\"\n", "1", -1},
        {"text 0", "\"ScreenSaveUsePassword\"=\"0\"\n", "0", 0},
        {"empty text", "\"ScreenSaveUsePassword\"=\"\"\n", "", 0},
        {"text with a leading number", "\"screensaveusepassword\"=\" 7 days\"\n", " 7 days", -1},
        {"text of 254 bytes fills the buffer", "\"ScreenSaveUsePassword\"=\"" + std::string(254, '9') + "\"\n",
         std::string(254, '9'), -1},
        {"text of 255 bytes and its zero do not fit",
         "\"ScreenSaveUsePassword\"=\"" + std::string(255, '9') + "\"\n", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        write_desktop(row.file_lines);
        calls.clear();
        EXPECT_EQ(EkranKoruYordam::read_registry_value(static_cast<std::int32_t>(HKEY_CURRENT_USER), desktop,
                                                       use_password),
                  row.text);
        EXPECT_EQ(calls, open_query_close) << "the key is closed after the query, failed or not";
        EXPECT_EQ(EkranKoruYordam::saver_password_in_use(), row.in_use);
    }
}

TEST_F(PasswordQuery, KeysThatCannotBeOpenedGiveTheEmptyText) {
    struct Row {
        const char* what;
        std::string file;  // empty: no file
    };
    const Row rows[] = {
        {"no registry file", ""},
        {"no such key", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"ScreenSaveUsePassword\"=\"1\"\n"},
        {"a damaged file", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"ScreenSaveUsePassword\"=\"1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.file.empty()) std::filesystem::remove(registry_file());
        else write_registry(row.file);
        calls.clear();
        EXPECT_EQ(EkranKoruYordam::read_registry_value(static_cast<std::int32_t>(HKEY_CURRENT_USER), desktop,
                                                       use_password),
                  "");
        EXPECT_EQ(calls, open_only) << "no key was opened, so none is closed";
        EXPECT_EQ(EkranKoruYordam::saver_password_in_use(), 0);
    }
    write_desktop("\"ScreenSaveUsePassword\"=dword:00000001\n");
    EXPECT_EQ(EkranKoruYordam::read_registry_value(static_cast<std::int32_t>(HKEY_LOCAL_MACHINE), desktop,
                                                   use_password),
              "")
        << "only the current user's root holds keys";
}

}  // namespace
