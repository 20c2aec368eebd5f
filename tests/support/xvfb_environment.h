// One X server for a whole in-process test binary, as a GoogleTest environment that sets
// DISPLAY to it for this process and its children.
#pragma once

#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace test {

// One server for the whole test binary: started in SetUp (default options; no GLX when the
// environment variable TELVARA_TEST_XVFB_GLX is "0"), with DISPLAY set to it for this process
// and its children; stopped in TearDown, which gives DISPLAY and shared_server() back to what
// they were before SetUp.
class XvfbEnvironment : public ::testing::Environment {
public:
    XvfbEnvironment();
    explicit XvfbEnvironment(XvfbOptions options);
    ~XvfbEnvironment() override;
    void SetUp() override;
    void TearDown() override;

    XvfbServer& server();

private:
    XvfbOptions options_;
    std::unique_ptr<XvfbServer> server_;
    XvfbEnvironment* outer_ = nullptr;
    std::optional<std::string> outer_display_;
};

// The server of the running XvfbEnvironment; throws std::runtime_error when there is none.
XvfbServer& shared_server();

}  // namespace test
