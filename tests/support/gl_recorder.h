// Records the OpenGL calls that the viewer makes through gl_api(), and forwards them to the
// real context unless told not to. One recorder at a time; it restores the table it found.
#pragma once

#include <GL/gl.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl_api.h"

namespace test {

struct GlCall {
    std::string name;
    std::vector<double> args;  // numbers as doubles; a float vector's four values; a pointer as 0/1
};

class GlRecorder {
public:
    explicit GlRecorder(bool forward = true);
    ~GlRecorder();
    GlRecorder(const GlRecorder&) = delete;
    GlRecorder& operator=(const GlRecorder&) = delete;

    std::vector<GlCall> calls;
    // When set, glGetIntegerv(GL_MAX_TEXTURE_SIZE) is answered with this value.
    std::optional<GLint> max_texture_size;

    std::size_t count(std::string_view name) const;
    std::vector<GlCall> of(std::string_view name) const;
    void clear() { calls.clear(); }

    // Internal: what the hooks use.
    static GlRecorder* active;
    GlApi saved;
    bool forward;
    template <typename... A>
    void record(const char* name, A... args);
};

// Ends of the program become this exception while a catcher lives (App::End normally exits).
// It is deliberately not a std::exception, so that no handler of the system swallows it.
struct ProgramEnded {
    int status;
};

class EndCatcher {
public:
    EndCatcher();
    ~EndCatcher();
};

}  // namespace test
