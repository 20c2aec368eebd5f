// The XDG base-folder rule that the registry file and the system folder share: the variable
// when it holds an absolute path, otherwise the folder below the home, which is $HOME when
// absolute and else the home of the password database.
#include "platform/base_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/files.h"

namespace {

using test::ScopedEnv;

// The password database's home, with the folder below it; empty when it has no absolute one.
std::string database_home(const std::string& below) {
    const passwd* entry = getpwuid(getuid());
    if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/') return {};
    return std::string(entry->pw_dir) + "/" + below;
}

TEST(BaseFolder, TheVariableWhenAbsoluteOtherwiseBelowTheHome) {
    struct Case {
        const char* what;
        const char* variable;  // nullptr: unset
        const char* home;      // nullptr: unset
        std::string expected;
    };
    const Case cases[] = {
        {"absolute variable", "/data/somewhere", "/home/someone", "/data/somewhere"},
        {"absolute variable without a home", "/data/somewhere", nullptr, "/data/somewhere"},
        {"relative variable", "data/somewhere", "/home/someone", "/home/someone/.local/share"},
        {"empty variable", "", "/home/someone", "/home/someone/.local/share"},
        {"unset variable", nullptr, "/home/someone", "/home/someone/.local/share"},
        {"relative home", nullptr, "someone", database_home(".local/share")},
        {"no home", "relative", nullptr, database_home(".local/share")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv variable("TELVARA_TEST_BASE_FOLDER", c.variable);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(rt::base_folder("TELVARA_TEST_BASE_FOLDER", ".local/share"), c.expected);
    }
}

}  // namespace
