// A fixture for tests of the registry file: a fresh configuration folder of its own
// ($XDG_CONFIG_HOME) from SetUp to TearDown, with helpers to write and read the file as bytes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/files.h"

namespace test {

class ConfigHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_.emplace();
        env_.emplace("XDG_CONFIG_HOME", home_->path().c_str());
    }
    void TearDown() override {
        env_.reset();
        home_.reset();
    }

    const std::string& config_home() const { return home_->path(); }
    std::string registry_file() const { return home_->file("telvara/registry.reg"); }

    void write_registry(const std::string& content) {
        std::filesystem::create_directories(home_->file("telvara"));
        write_file(registry_file(), content);
    }
    std::string read_registry() const { return read_file(registry_file()); }

private:
    std::optional<TempDir> home_;
    std::optional<ScopedEnv> env_;
};

}  // namespace test
