// Start-up benchmark of the viewer: how long a fresh process takes from its exec to the first
// textured frame, split into its steps (JPEG decode, BMP save, BMP read-back, texture upload,
// sphere compile, the frames), beside the bare decode of the same picture in a fresh process,
// the floor of the loader's work. Prints medians over several runs and their ratios; asserts
// nothing. Each run is a child process of this program (the real start-up, "/s", through the
// form runtime), so every figure includes the first touch of fresh memory as a real start has.
// Needs an X server with GLX; without DISPLAY it starts an Xvfb of its own at 1024 x 768 (the
// test support's).
//
// The loader's steps are timed from outside: OpenGL and SwapBuffers through the layer's call
// tables, the picture save and the read-back through linker wrappers (bench/CMakeLists.txt).
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.h"
#include "platform/app.h"
#include "platform/forms.h"
#include "platform/gl_api.h"
#include "platform/picture.h"
#include "platform/win32.h"
#include "shell/ekran_koru_yordam.h"
#include "support/files.h"
#include "support/xvfb_server.h"
#include "viewer/scratch_bitmap.h"

extern char** environ;

namespace {

constexpr int kRuns = 7;
constexpr const char* kStartVariable = "TELVARA_BENCH_T0_NS";

double now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// Page faults of this process so far: the first touch of fresh memory is what the loader's
// big buffers cost most.
double faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}

// --- the child: one start-up, measured ----------------------------------------------------

// Moments of the start-up, in ns of the monotonic clock (0: not reached).
struct Marks {
    double exec = 0, main = 0;
    double loader = 0;  // LoadGLTextures asks for the largest texture size
    double decode_start = 0, decode_end = 0, save_end = 0;
    double read_start = 0, read_end = 0;
    double upload_start = 0, upload_end = 0;
    double compile_start = 0, compile_end = 0;  // the first display list after the upload
    double first_swap = 0, second_swap = 0;     // both frames of the start's full redraw
    // Page faults at the same moments.
    double decode_start_faults = 0, decode_end_faults = 0, save_end_faults = 0;
    double read_start_faults = 0, read_end_faults = 0, upload_start_faults = 0, upload_end_faults = 0;
} marks;

GlApi real_gl;
BOOL (*real_swap)(HDC) = nullptr;

long peak_resident_kib() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    return kib;
}

[[noreturn]] void report_and_end() {
    const Marks& m = marks;
    auto ms = [](double from, double to) { return (to - from) / 1e6; };
    std::printf("exec_to_main=%.3f\n", ms(m.exec, m.main));
    std::printf("context=%.3f\n", ms(m.main, m.loader));
    std::printf("decode=%.3f\n", ms(m.decode_start, m.decode_end));
    std::printf("save=%.3f\n", ms(m.decode_end, m.save_end));
    std::printf("read_back=%.3f\n", ms(m.read_start, m.read_end));
    std::printf("upload=%.3f\n", ms(m.upload_start, m.upload_end));
    std::printf("loader_rest=%.3f\n", ms(m.loader, m.upload_end) - ms(m.decode_start, m.save_end) -
                                          ms(m.read_start, m.read_end) - ms(m.upload_start, m.upload_end));
    std::printf("until_drawing=%.3f\n", ms(m.upload_end, m.compile_start));
    std::printf("compile=%.3f\n", ms(m.compile_start, m.compile_end));
    std::printf("first_frame=%.3f\n", ms(m.compile_end, m.first_swap));
    std::printf("second_frame=%.3f\n", ms(m.first_swap, m.second_swap));
    std::printf("exec_to_first_swap=%.3f\n", ms(m.exec, m.first_swap));
    std::printf("total=%.3f\n", ms(m.exec, m.second_swap));
    std::printf("peak_mib=%.1f\n", double(peak_resident_kib()) / 1024);
    std::printf("decode_faults=%.0f\n", m.decode_end_faults - m.decode_start_faults);
    std::printf("save_faults=%.0f\n", m.save_end_faults - m.decode_end_faults);
    std::printf("read_back_faults=%.0f\n", m.read_end_faults - m.read_start_faults);
    std::printf("upload_faults=%.0f\n", m.upload_end_faults - m.upload_start_faults);
    std::fflush(stdout);
    std::_Exit(0);
}

void install_hooks() {
    GlApi& gl = gl_api();
    real_gl = gl;
    gl.glGetIntegerv = [](GLenum name, GLint* values) {
        if (name == GL_MAX_TEXTURE_SIZE && marks.loader == 0) marks.loader = now_ns();
        real_gl.glGetIntegerv(name, values);
    };
    gl.glTexImage2D = [](GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
        marks.upload_start_faults = faults();
        marks.upload_start = now_ns();
        real_gl.glTexImage2D(target, level, internal_format, width, height, border, format, type, pixels);
        glFinish();  // the driver may defer the copy; the upload is done when it is done
        marks.upload_end = now_ns();
        marks.upload_end_faults = faults();
    };
    gl.glNewList = [](GLuint list, GLenum mode) {
        if (marks.upload_end != 0 && marks.compile_start == 0) marks.compile_start = now_ns();
        real_gl.glNewList(list, mode);
    };
    gl.glEndList = [] {
        real_gl.glEndList();
        if (marks.compile_start != 0 && marks.compile_end == 0) marks.compile_end = now_ns();
    };
    real_swap = win32_api().SwapBuffers;
    win32_api().SwapBuffers = [](HDC dc) -> BOOL {
        BOOL done = real_swap(dc);
        glFinish();
        if (marks.upload_end == 0) return done;
        if (marks.first_swap == 0) {
            marks.first_swap = now_ns();
        } else {
            marks.second_swap = now_ns();
            report_and_end();
        }
        return done;
    };
}

int run_start_up(char* self) {
    marks.main = now_ns();
    if (const char* t0 = std::getenv(kStartVariable)) marks.exec = std::strtod(t0, nullptr);
    install_hooks();
    char switch_s[] = "/s";
    char* argv[] = {self, switch_s, nullptr};
    rt::App::init(2, argv);
    rt::run_guarded(EkranKoruYordam::Main);
    rt::run_message_loop();
    std::fprintf(stderr, "bench_startup: the viewer ended before its first textured frame\n");
    return 1;
}

int run_bare_decode() {
    const double main_ns = now_ns();
    double exec_ns = main_ns;
    if (const char* t0 = std::getenv(kStartVariable)) exec_ns = std::strtod(t0, nullptr);
    const double start_faults = faults();
    const double start = now_ns();
    rt::Pixels pixels = rt::decode_jpeg(assets::foto_buyuk());
    const double end = now_ns();
    const double end_faults = faults();
    std::printf("exec_to_main=%.3f\nbare_decode=%.3f\nbare_decode_faults=%.0f\npixels=%d\n", (main_ns - exec_ns) / 1e6,
                (end - start) / 1e6, end_faults - start_faults, pixels.width * pixels.height);
    std::fflush(stdout);
    return 0;
}

// --- the parent: a display, the runs, the figures ------------------------------------------

// Runs this program again in a mode and answers the figures it printed.
std::map<std::string, double> run_child(const char* self, const char* mode) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char* argv[] = {const_cast<char*>(self), const_cast<char*>(mode), nullptr};
    char start[64];
    std::snprintf(start, sizeof start, "%.0f", now_ns());
    ::setenv(kStartVariable, start, 1);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::map<std::string, double> figures;
    if (failed != 0) {
        ::close(fds[0]);
        return figures;
    }
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        output.append(buffer, std::size_t(got));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (std::size_t at = 0; at < output.size();) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(at, end - at);
        if (std::size_t eq = line.find('='); eq != std::string::npos)
            figures[line.substr(0, eq)] = std::strtod(line.c_str() + eq + 1, nullptr);
        at = end + 1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) figures.clear();
    return figures;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int run_benchmark(const char* self) {
    std::optional<test::XvfbServer> server;
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        try {
            server.emplace();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_startup: no DISPLAY, and Xvfb could not be started: %s\n", e.what());
            return 1;
        }
        ::setenv("DISPLAY", server->display().c_str(), 1);
        std::printf("No DISPLAY: running on a private Xvfb %s at 1024 x 768.\n", server->display().c_str());
    }
    // The scratch bitmap goes to a fresh C: root in memory, as $XDG_RUNTIME_DIR is on a desktop.
    const std::string memory = "/dev/shm";
    const test::TempDir root(std::filesystem::is_directory(memory) ? memory : std::string());
    const test::ScopedEnv c_root("TELVARA_C_ROOT", root.path().c_str());

    // One start first, not counted: it warms the shader cache and the page cache, as any
    // start after the first one on a machine finds them.
    run_child(self, "--start-up");
    std::map<std::string, std::vector<double>> start_ups, bare;
    int failures = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto figures = run_child(self, "--start-up");
        if (figures.empty()) ++failures;
        for (auto& [name, value] : figures) start_ups[name].push_back(value);
        for (auto& [name, value] : run_child(self, "--bare-decode")) bare[name].push_back(value);
    }
    if (start_ups["total"].empty() || bare["bare_decode"].empty()) {
        std::fprintf(stderr, "bench_startup: no run reached its first textured frame\n");
        return 1;
    }

    auto m = [&](const char* name) { return median(start_ups[name]); };
    std::printf("Viewer start-up, medians of %zu fresh processes (ms)%s:\n", start_ups["total"].size(),
                failures ? " (some runs failed)" : "");
    const struct {
        const char* label;
        const char* name;
    } rows[] = {
        {"exec -> main", "exec_to_main"},
        {"X, window, GLX context (main -> loader)", "context"},
        {"JPEG decode", "decode"},
        {"BMP save", "save"},
        {"BMP read-back", "read_back"},
        {"texture upload (glTexImage2D + glFinish)", "upload"},
        {"other loader steps", "loader_rest"},
        {"rest of Load and Show", "until_drawing"},
        {"sphere compile (display list 1)", "compile"},
        {"first frame (draw + swap)", "first_frame"},
        {"second frame (the camera's own view)", "second_frame"},
        {"exec -> first textured frame", "exec_to_first_swap"},
        {"exec -> first frame of the camera's view", "total"},
    };
    for (const auto& row : rows) {
        const std::string faults_name = std::string(row.name) + "_faults";
        if (start_ups.count(faults_name))
            std::printf("  %-44s %8.1f   (%.0f page faults)\n", row.label, m(row.name), m(faults_name.c_str()));
        else
            std::printf("  %-44s %8.1f\n", row.label, m(row.name));
    }
    std::printf("  %-44s %8.1f MiB\n", "peak resident memory", m("peak_mib"));
    const double floor = median(bare["bare_decode"]);
    std::printf("Bare JPEG decode of the same picture in a fresh process: %.1f ms (%.0f page faults; exec -> main "
                "%.1f ms)\n",
                floor, median(bare["bare_decode_faults"]), median(bare["exec_to_main"]));
    std::printf("Ratios: decode in the start-up / bare decode %.2f; decode + save + read-back / bare decode %.2f; "
                "exec -> first textured frame / bare decode %.1f\n",
                m("decode") / floor, (m("decode") + m("save") + m("read_back")) / floor,
                m("exec_to_first_swap") / floor);
    return 0;
}

}  // namespace

// The loader's calls of the picture save and of the read-back come here first (the linker's
// --wrap): the save's decode and its writing are timed apart, the read-back as a whole.
extern "C" {
void __real__ZN2rt12save_pictureERKNS_7PictureESt17basic_string_viewIcSt11char_traitsIcEE(const rt::Picture&,
                                                                                          std::string_view);
ScratchBitmap __real__Z19read_scratch_bitmapSt17basic_string_viewIcSt11char_traitsIcEE(std::string_view);

void __wrap__ZN2rt12save_pictureERKNS_7PictureESt17basic_string_viewIcSt11char_traitsIcEE(const rt::Picture& picture,
                                                                                          std::string_view path) {
    marks.decode_start_faults = faults();
    marks.decode_start = now_ns();
    picture.pixels();  // decodes on first use, as the save itself would
    marks.decode_end = now_ns();
    marks.decode_end_faults = faults();
    __real__ZN2rt12save_pictureERKNS_7PictureESt17basic_string_viewIcSt11char_traitsIcEE(picture, path);
    marks.save_end = now_ns();
    marks.save_end_faults = faults();
}

ScratchBitmap __wrap__Z19read_scratch_bitmapSt17basic_string_viewIcSt11char_traitsIcEE(std::string_view path) {
    marks.read_start_faults = faults();
    marks.read_start = now_ns();
    ScratchBitmap bitmap = __real__Z19read_scratch_bitmapSt17basic_string_viewIcSt11char_traitsIcEE(path);
    marks.read_end = now_ns();
    marks.read_end_faults = faults();
    return bitmap;
}
}

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "--start-up") return run_start_up(argv[0]);
    if (mode == "--bare-decode") return run_bare_decode();
    return run_benchmark(argv[0]);
}
