// The private X servers of the tests: several at once on their own displays, each with the
// size, depth, resolution and GLX that were asked for; gone when the object is; openbox taking
// over when asked; and the shared server of this binary behind DISPLAY.
#include "support/xvfb_environment.h"

#include "support/wait.h"
#include "support/xclient.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>

namespace {

bool has_glx(Display* display) {
    int opcode, event, error;
    return XQueryExtension(display, "GLX", &opcode, &event, &error) == True;
}

TEST(XvfbServer, TwoServersAtOnceEachAsAskedFor) {
    const test::XvfbOptions asked[] = {
        {.width = 640, .height = 480, .depth = 24, .glx = true, .window_manager = false, .dpi = 96},
        {.width = 800, .height = 600, .depth = 16, .glx = false, .window_manager = false, .dpi = 192},
    };
    test::XvfbServer first(asked[0]);
    test::XvfbServer second(asked[1]);
    ASSERT_NE(first.display(), second.display());

    const test::XvfbServer* servers[] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        const auto& options = asked[i];
        SCOPED_TRACE(servers[i]->display());
        test::XClient client(servers[i]->display());
        Display* d = client.display();
        const int screen = DefaultScreen(d);
        EXPECT_EQ(DisplayWidth(d, screen), options.width);
        EXPECT_EQ(DisplayHeight(d, screen), options.height);
        EXPECT_EQ(DefaultDepth(d, screen), options.depth);
        EXPECT_EQ(has_glx(d), options.glx);
        EXPECT_NEAR(DisplayWidthMM(d, screen), options.width * 25.4 / options.dpi, 1.0);

        // The colour comes back through the visual's masks, also at 5-6-5 bits.
        const Window window = client.create_window(40, 30, "colour");
        client.move_resize(window, 10, 20, 40, 30);
        client.set_background(window, 255, 128, 0);
        client.sync();
        const auto shot = client.screenshot();
        const auto pixel = shot.at(10 + 20, 20 + 15);
        EXPECT_EQ(pixel[0], 255);
        EXPECT_NEAR(pixel[1], 128, 4);
        EXPECT_EQ(pixel[2], 0);
    }
}

TEST(XvfbServer, TheDestructorEndsTheServer) {
    pid_t pid;
    {
        test::XvfbServer server;
        pid = server.server_pid();
        ASSERT_GT(pid, 0);
        test::XClient client(server.display());
    }
    // Ended and reaped. (Whether the display number answers says nothing: another test may
    // have started a server on it since.)
    errno = 0;
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(XvfbServer, AServerThatCannotStartThrowsWithWhatItSaid) {
    try {
        test::XvfbServer server({.depth = 7});
        ADD_FAILURE() << "started on " << server.display();
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("Xvfb did not start"), std::string::npos) << message;
        EXPECT_NE(message.find("add screen"), std::string::npos) << message;  // Xvfb's own words
    }
}

TEST(XvfbServer, WindowManagerTakesOverAndFramesClientWindows) {
    test::XvfbServer server({.window_manager = true});
    ASSERT_GT(server.window_manager_pid(), 0);
    test::XClient client(server.display());

    const auto check = client.property_atoms_or_cardinals(client.root(), "_NET_SUPPORTING_WM_CHECK");
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(client.property_string(static_cast<Window>(check[0]), "_NET_WM_NAME"), "Openbox");

    const Window window = client.create_window(200, 100, "framed client");
    EXPECT_NE(client.parent(window), client.root());  // inside openbox's frame
    EXPECT_EQ(client.find_window("framed client"), window);
    // The manager may configure the client in more than one step while it frames it; what
    // counts is where it leaves it.
    test::Geometry g = client.geometry(window);
    test::wait_until([&] {
        g = client.geometry(window);
        return g.width == 200 && g.height == 100;
    }, std::chrono::seconds(10));
    EXPECT_EQ(g.width, 200);
    EXPECT_EQ(g.height, 100);
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_LE(g.x + g.width, client.screen_width());
    EXPECT_LE(g.y + g.height, client.screen_height());
}

TEST(XvfbEnvironment, DisplayNamesTheSharedServer) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display, test::shared_server().display());
    test::XClient client;  // from $DISPLAY
    EXPECT_EQ(client.screen_width(), 1024);
    EXPECT_EQ(client.screen_height(), 768);
}

TEST(XvfbEnvironment, TheEnvironmentVariableTurnsGlxOff) {
    const std::string shared = test::shared_server().display();
    for (const char* value : {"0", "1"}) {
        SCOPED_TRACE(value);
        setenv("TELVARA_TEST_XVFB_GLX", value, 1);
        test::XvfbEnvironment environment;
        unsetenv("TELVARA_TEST_XVFB_GLX");
        environment.SetUp();
        ASSERT_NE(environment.server().display(), shared);
        EXPECT_EQ(test::shared_server().display(), environment.server().display());
        EXPECT_EQ(std::getenv("DISPLAY"), environment.server().display());
        {
            test::XClient client;
            EXPECT_EQ(has_glx(client.display()), std::string(value) != "0");
        }
        environment.TearDown();
        EXPECT_EQ(std::getenv("DISPLAY"), shared);  // given back
        EXPECT_EQ(test::shared_server().display(), shared);
    }
}

}  // namespace
