// The pace of the tour: runs the viewer in this process for ten seconds and prints how many
// ticks of the tour timer the message loop delivered per second and how long each tick's
// redraw took (median and 95th percentile, quick and full redraws apart). With DISPLAY set it
// measures on that display; without one it starts a private Xvfb per screen size (1024 x 768,
// then 1920 x 1080) and measures each in a child process of its own, since the viewer's form
// and the X connection live once per process. Depends on the viewer library, the test support's
// Xvfb and Mesa; it asserts nothing and changes nothing in the viewer.
#include <GL/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/forms.h"
#include "platform/gl_api.h"
#include "support/files.h"
#include "support/xvfb_server.h"
#include "viewer/form1.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRunMs = 10000;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// The redraw calls of the viewer, counted on their way to Mesa.
long g_new_lists = 0;
long g_call_lists = 0;
GlApi g_real_gl;

void count_redraws() {
    g_real_gl = gl_api();
    gl_api().glNewList = [](GLuint list, GLenum mode) {
        ++g_new_lists;
        g_real_gl.glNewList(list, mode);
    };
    gl_api().glCallList = [](GLuint list) {
        ++g_call_lists;
        g_real_gl.glCallList(list);
    };
}

void print_times(const char* what, const std::vector<double>& times) {
    if (times.empty()) {
        std::printf("  %-22s none\n", what);
        return;
    }
    std::printf("  %-22s %5zu ticks, median %6.2f ms, p95 %6.2f ms, max %6.2f ms\n", what, times.size(),
                percentile(times, 0.5), percentile(times, 0.95), percentile(times, 1.0));
}

// Runs the viewer on the current DISPLAY and prints the figures; ends the process.
[[noreturn]] void measure() {
    const test::TempCRoot c_root;
    count_redraws();

    std::vector<double> quick, full, idle, gaps;
    Clock::time_point last_start{};
    bool first = true;
    std::function<void()> tour = Form1.Timer1.on_timer;
    Form1.Timer1.on_timer = [&] {
        const long lists_before = g_new_lists, calls_before = g_call_lists;
        const Clock::time_point start = Clock::now();
        if (!first) gaps.push_back(ms_between(last_start, start));
        first = false;
        last_start = start;
        tour();
        // The redraw is done when Mesa has finished it, not when the call returned.
        glFinish();
        const double took = ms_between(start, Clock::now());
        if (g_new_lists > lists_before)
            full.push_back(took);
        else if (g_call_lists > calls_before)
            quick.push_back(took);
        else
            idle.push_back(took);
    };

    const Clock::time_point before_show = Clock::now();
    Form1.show();
    const double show_ms = ms_between(before_show, Clock::now());
    const Clock::time_point pump_start = Clock::now();
    rt::pump_messages(kRunMs);
    const double ran_ms = ms_between(pump_start, Clock::now());

    const std::size_t ticks = quick.size() + full.size() + idle.size();
    std::printf("%d x %d: show (load, texture, first frame) %.0f ms; %zu ticks in %.0f ms = %.1f ticks/s "
                "(tour count now %d)\n",
                rt::Screen::width_pixels(), rt::Screen::height_pixels(), show_ms, ticks, ran_ms,
                static_cast<double>(ticks) * 1000.0 / ran_ms, Form1.tour_counter.value_or(0));
    if (!gaps.empty())
        std::printf("  gap between ticks     median %6.2f ms, min %6.2f ms, max %6.2f ms\n", percentile(gaps, 0.5),
                    percentile(gaps, 0.0), percentile(gaps, 1.0));
    print_times("quick redraw (1 list)", quick);
    print_times("full redraw (2 lists)", full);
    print_times("tick without redraw", idle);

    // The same quick redraw back to back, outside the loop: the floor that the ticks can reach
    // on this machine in this run (the machines are noisy, so compare within one run).
    std::vector<double> tight;
    for (int i = 0; i < 300; ++i) {
        const Clock::time_point start = Clock::now();
        Form1.quick_redraw();
        glFinish();
        tight.push_back(ms_between(start, Clock::now()));
    }
    print_times("quick, back to back", tight);
    std::fflush(stdout);
    // No orderly end of the viewer: it would restore procedures and show the cursor for nothing.
    // So no destructor runs either, and the C: root goes by hand.
    std::filesystem::remove_all(c_root.path());
    std::_Exit(0);
}

int measure_in_private_xvfb(int width, int height) {
    std::optional<test::XvfbServer> xvfb;
    try {
        xvfb.emplace(test::XvfbOptions{.width = width, .height = height});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pace: could not start Xvfb at %d x %d: %s\n", width, height, e.what());
        return 1;
    }
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", xvfb->display().c_str(), 1);
        measure();
    }
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    xvfb.reset();
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_pace: the viewer at %d x %d ended early (status %d)\n", width, height, status);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    rt::App::init(argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (display && *display) measure();
    int failures = 0;
    failures += measure_in_private_xvfb(1024, 768);
    failures += measure_in_private_xvfb(1920, 1080);
    return failures ? 1 : 0;
}
