// A fixture for tests of the registry file: a fresh configuration folder of its own
// ($XDG_CONFIG_HOME), removed afterwards, with helpers to write and read the file as bytes.
// ScopedEnv sets (or unsets) one environment variable for a scope.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_files.h"

using test::ScopedEnv;

class ConfigHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "telvara-config-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        env_.emplace("XDG_CONFIG_HOME", home_.c_str());
    }
    void TearDown() override {
        env_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

    const std::string& config_home() const { return home_; }
    std::string registry_file() const { return home_ + "/telvara/registry.reg"; }

    void write_registry(const std::string& content) {
        std::filesystem::create_directories(home_ + "/telvara");
        std::ofstream out(registry_file(), std::ios::binary | std::ios::trunc);
        out << content;
        ASSERT_TRUE(out.good());
    }
    std::string read_registry() const {
        std::ifstream in(registry_file(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string home_;
    std::optional<ScopedEnv> env_;
};
