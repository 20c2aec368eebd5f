// Gives the in-process X test binary its own Xvfb server, with DISPLAY set to it, for all of
// its tests. gtest runs no environment for --gtest_list_tests, so listing the tests at build
// time starts no server.
#include "support/xvfb_environment.h"

static auto* env = ::testing::AddGlobalTestEnvironment(new test::XvfbEnvironment);
