#include "gl_recorder.h"

#include <type_traits>

#include "platform/app.h"

namespace test {

GlRecorder* GlRecorder::active = nullptr;

namespace {

template <typename T>
void append(std::vector<double>& out, T value) {
    if constexpr (std::is_same_v<T, const GLfloat*>) {
        for (int i = 0; i < 4; ++i) out.push_back(value ? value[i] : 0.0);
    } else if constexpr (std::is_pointer_v<T>) {
        out.push_back(value ? 1.0 : 0.0);
    } else {
        out.push_back(static_cast<double>(value));
    }
}

}  // namespace

template <typename... A>
void GlRecorder::record(const char* name, A... args) {
    GlCall call{name, {}};
    (append(call.args, args), ...);
    calls.push_back(std::move(call));
}

GlRecorder::GlRecorder(bool forward_calls) : saved(gl_api()), forward(forward_calls) {
    active = this;
    GlApi& api = gl_api();
#define TELVARA_HOOK(name, result, params)                                       \
    api.name = [](auto... a) -> result {                                         \
        GlRecorder* r = GlRecorder::active;                                      \
        r->record(#name, a...);                                                  \
        if constexpr (std::is_void_v<result>) {                                  \
            if (r->forward) r->saved.name(a...);                                 \
        } else {                                                                 \
            return r->saved.name(a...);                                          \
        }                                                                        \
    };
    TELVARA_GL_FUNCTIONS(TELVARA_HOOK)
#undef TELVARA_HOOK
    api.glGetIntegerv = [](GLenum name, GLint* values) {
        GlRecorder* r = GlRecorder::active;
        r->record("glGetIntegerv", name);
        if (name == GL_MAX_TEXTURE_SIZE && r->max_texture_size) {
            *values = *r->max_texture_size;
            return;
        }
        if (r->forward) r->saved.glGetIntegerv(name, values);
    };
    api.glGenTextures = [](GLsizei n, GLuint* textures) {
        GlRecorder* r = GlRecorder::active;
        r->record("glGenTextures", n);
        if (r->forward)
            r->saved.glGenTextures(n, textures);
        else
            for (GLsizei i = 0; i < n; ++i) textures[i] = static_cast<GLuint>(i + 1);
    };
}

GlRecorder::~GlRecorder() {
    gl_api() = saved;
    active = nullptr;
}

std::size_t GlRecorder::count(std::string_view name) const {
    std::size_t n = 0;
    for (const GlCall& c : calls) n += c.name == name;
    return n;
}

std::vector<GlCall> GlRecorder::of(std::string_view name) const {
    std::vector<GlCall> result;
    for (const GlCall& c : calls)
        if (c.name == name) result.push_back(c);
    return result;
}

EndCatcher::EndCatcher() {
    rt::App::set_end_handler([](int status) { throw ProgramEnded{status}; });
}
EndCatcher::~EndCatcher() { rt::App::set_end_handler({}); }

}  // namespace test
