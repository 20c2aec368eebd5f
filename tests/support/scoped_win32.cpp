// The trampolines of ScopedWin32: for each depth, a plain function per entry of win32_api()
// that hands the call to the hook of the object living at that depth.

#include "support/scoped_win32.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/forms.h"

namespace test {

ScopedWin32* ScopedWin32::live_[max_depth] = {};
std::size_t ScopedWin32::depth_in_use_ = 0;

template <std::size_t depth>
struct ScopedWin32::Trampolines {
#define TELVARA_SCOPED_WIN32_TRAMPOLINE(name, implementation, result, params, args) \
    static result name params {                                                    \
        ScopedWin32* owner = live_[depth];                                         \
        owner->calls.emplace_back(#name);                                          \
        return owner->hooks_.name args;                                            \
    }
    TELVARA_WIN32_FUNCTIONS(TELVARA_SCOPED_WIN32_TRAMPOLINE)
#undef TELVARA_SCOPED_WIN32_TRAMPOLINE

    static Win32Api table() {
        Win32Api api;
#define TELVARA_SCOPED_WIN32_ENTRY(name, implementation, result, params, args) api.name = &name;
        TELVARA_WIN32_FUNCTIONS(TELVARA_SCOPED_WIN32_ENTRY)
#undef TELVARA_SCOPED_WIN32_ENTRY
        return api;
    }
};

const Win32Api& ScopedWin32::trampolines(std::size_t depth) {
    static const auto tables = []<std::size_t... depths>(std::index_sequence<depths...>) {
        return std::array<Win32Api, max_depth>{Trampolines<depths>::table()...};
    }(std::make_index_sequence<max_depth>());
    return tables[depth];
}

ScopedWin32::ScopedWin32() : depth_(depth_in_use_), found_(win32_api()) {
    if (depth_ >= max_depth) throw std::logic_error("ScopedWin32: nested too deep");
    live_[depth_] = this;
    ++depth_in_use_;
}

ScopedWin32::~ScopedWin32() {
    if (depth_ + 1 != depth_in_use_) {
        std::fprintf(stderr, "ScopedWin32: an outer object went before an inner one\n");
        std::abort();
    }
    win32_api() = found_;
    live_[depth_] = nullptr;
    depth_in_use_ = depth_;
}

std::size_t ScopedWin32::count(std::string_view name) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
}

WNDPROC current_procedure(HWND window) {
    const Win32Api& real = win32_default_api();
    const WNDPROC current = real.SetWindowLongA(window, GWL_WNDPROC, rt::runtime_window_proc);
    real.SetWindowLongA(window, GWL_WNDPROC, current);
    return current;
}

}  // namespace test
