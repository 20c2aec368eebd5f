// The X server of an in-process test binary, and DISPLAY pointed at it while it runs.
#include "support/xvfb_environment.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace test {
namespace {
XvfbEnvironment* running_environment = nullptr;

XvfbOptions options_from_environment() {
    XvfbOptions options;
    if (const char* glx = std::getenv("TELVARA_TEST_XVFB_GLX"); glx && std::string(glx) == "0") options.glx = false;
    return options;
}
}  // namespace

XvfbEnvironment::XvfbEnvironment() : options_(options_from_environment()) {}
XvfbEnvironment::XvfbEnvironment(XvfbOptions options) : options_(options) {}

XvfbEnvironment::~XvfbEnvironment() {
    if (server_) TearDown();
}

void XvfbEnvironment::SetUp() {
    try {
        server_ = std::make_unique<XvfbServer>(options_);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    outer_ = running_environment;
    if (const char* display = std::getenv("DISPLAY")) outer_display_ = display;
    setenv("DISPLAY", server_->display().c_str(), 1);
    running_environment = this;
}

void XvfbEnvironment::TearDown() {
    if (!server_) return;
    if (running_environment == this) running_environment = outer_;
    if (outer_display_) setenv("DISPLAY", outer_display_->c_str(), 1);
    else unsetenv("DISPLAY");
    server_.reset();
}

XvfbServer& XvfbEnvironment::server() {
    if (!server_) throw std::runtime_error("the test Xvfb server is not running");
    return *server_;
}

XvfbServer& shared_server() {
    if (!running_environment) throw std::runtime_error("no XvfbEnvironment is running in this test binary");
    return running_environment->server();
}

}  // namespace test
