// Replaces entries of the platform call table, win32_api(), for a scope: a replaced entry's
// calls go to a function of the test's (a lambda that may capture), or with record() on to
// the table that was in use, and either way its name is written into calls. When the object
// goes, it puts back the table it found. Objects may nest a few deep (the inner one goes
// first), each with trampolines of its own, so that a replacement handing a call on to the
// table it found reaches the outer replacement, and a call made again from inside a
// replacement comes back to it. Made, as the table is, from TELVARA_WIN32_FUNCTIONS.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/win32.h"

namespace test {

class ScopedWin32 {
public:
    ScopedWin32();
    ~ScopedWin32();
    ScopedWin32(const ScopedWin32&) = delete;
    ScopedWin32& operator=(const ScopedWin32&) = delete;

    // From now on the entry's calls go to call, e.g.
    //   api.replace(&Win32Api::ShowCursor, [&](BOOL show) { ...; return 0; });
    template <typename R, typename... A>
    void replace(R (*Win32Api::*entry)(A...), std::type_identity_t<std::function<R(A...)>> call);
    // From now on the entry's calls are written into calls and handed on to found().
    template <typename R, typename... A>
    void record(R (*Win32Api::*entry)(A...)) {
        replace(entry, [this, entry](A... args) { return (found_.*entry)(args...); });
    }

    // The table in use when this object was made: what a replacement hands calls on to.
    const Win32Api& found() const { return found_; }

    // The names of the calls of replaced and recorded entries, in order.
    std::vector<std::string> calls;
    std::size_t count(std::string_view name) const;

    // How deep objects may nest.
    static constexpr std::size_t max_depth = 4;

private:
    struct Hooks {
#define TELVARA_SCOPED_WIN32_HOOK(name, implementation, result, params, args) std::function<result params> name;
        TELVARA_WIN32_FUNCTIONS(TELVARA_SCOPED_WIN32_HOOK)
#undef TELVARA_SCOPED_WIN32_HOOK
    };
    template <std::size_t depth>
    struct Trampolines;
    // The table of the trampolines that call the hooks of the object at a depth.
    static const Win32Api& trampolines(std::size_t depth);

    static ScopedWin32* live_[max_depth];
    static std::size_t depth_in_use_;

    std::size_t depth_;
    Win32Api found_;
    Hooks hooks_;
};

template <typename R, typename... A>
void ScopedWin32::replace(R (*Win32Api::*entry)(A...), std::type_identity_t<std::function<R(A...)>> call) {
    using Pointer = R (*)(A...);
    bool known = false;
#define TELVARA_SCOPED_WIN32_REPLACE(name, implementation, result, params, args)          \
    if constexpr (std::is_same_v<decltype(Win32Api::name), Pointer>) {                  \
        if (!known && entry == &Win32Api::name) {                                        \
            hooks_.name = std::move(call);                                               \
            known = true;                                                                \
        }                                                                                \
    }
    TELVARA_WIN32_FUNCTIONS(TELVARA_SCOPED_WIN32_REPLACE)
#undef TELVARA_SCOPED_WIN32_REPLACE
    if (!known) throw std::logic_error("ScopedWin32::replace: not an entry of Win32Api");
    win32_api().*entry = trampolines(depth_).*entry;
}

// A window's current procedure, read past any replacement of SetWindowLongA: setting one
// answers the one it replaces, which is put back at once.
WNDPROC current_procedure(HWND window);

}  // namespace test
